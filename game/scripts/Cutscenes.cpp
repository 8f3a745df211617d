// Cutscene control: a cutscene script is played stage by stage by obj_cutscene_manager, which waits the
// steps each stage asks for; and the one cutscene of the game, the gatekeeper's in course 4.
#include "game_assets.h"
#include "game_code.h"

// Starts a cutscene by locking movement and creating a manager that holds the script to play.
// cutscene_play counts the manager's timer down and, when it runs out, hands the script its state
// array; the script does one stage, writes the next wait and stage number into that array and
// returns 1, or returns 0 at the end. The array is the script's only memory between calls, so a
// scene that lasts many steps is cut into stages that each return. cutscene_finish releases the
// lock and removes the manager.
VEL_SCRIPT(cutscene_init) {
    vel::Frame f(__func__, self, other, result);
    vel::Value script = vel::Arg(argc, args, 0);
    f.global(global::__cutscene) = 1;
    f.at(1), f.global(global::movement_lock) = 1;
    f.at(2), f.run(vel_Script_instance_create_v, 0, 0, game_assets::obj_cutscene_manager, script);
}

// The manager's timer: calls the cutscene script when its wait is over; true once the script ended.
VEL_SCRIPT(cutscene_play) {
    vel::Frame f(__func__, self, other, result);
    // A timer at 0 or below means nothing is pending, so the script is not called again after its
    // end.
    if (vel::Value(f[slot::__cutscene_timer]).Int64() <= 0) return;
    f.at(1), f[slot::__cutscene_timer] -= 1;
    // With a timer of 3, two calls only count down and the third reaches 0 and runs the script.
    if (f.at(2), f[slot::__cutscene_timer]) return;
    f.at(3);
    vel::Value running = f.execute(f[slot::cutscene_script], f[slot::__cutscene_data]);
    if (f.at(4), running) {
        // The script has changed the same array that the manager holds, so entry 0 is now the new
        // wait. It has to be at least 1 while the script returns 1, or the test at the top would
        // stop the scene for good.
        f.at(5), f[slot::__cutscene_timer] = f[slot::__cutscene_data][0];
        return;
    }
    // The timer stays at 0 here, so the 1 is returned for a single call. The movement lock is
    // still on until cutscene_finish runs.
    f.at(8), f[slot::hud_fadein] = 1;
    return f.at(9), f.ret(1);
}

VEL_SCRIPT(cutscene_finish) {
    vel::Frame f(__func__, self, other, result);
    f.global(global::__cutscene) = 0;
    f.at(1), f.global(global::movement_lock) = 0;
    f.at(2), f.call(fn::show_debug_message, "Finishing cutscene.");
    f.at(3);
    // Runs for each manager instance, so none is left to go on calling its script.
    VEL_WITH(game_assets::obj_cutscene_manager) {
        f.at(4), f.call(fn::instance_destroy);
    }
}

// The state array: 0 the wait, 1 the stage, 6 the gatekeeper, 7 the open balloon, 8 the next block,
// 9 the last block copy, 10 the loop counter. A stage returns, goes on to another stage in the same call
// (continue), or falls through into the next one.
VEL_SCRIPT(cutscene_gatekeeper) {
    vel::Frame f(__func__, self, other, result);
    vel::Value state = vel::Arg(argc, args, 0);
    // Called with something other than an array, the script only hands back a fresh one: entries 0
    // to 10, filled with 0, so the first real call begins at stage 0.
    if (!f.call(fn::is_array, state)) return f.at(1), f.ret(f.call(fn::array_create, 11));
    f.at(3);
    for (;;) {
        // Read anew on each round of the loop. In the round of stage 0 it still has the old entry,
        // which does no harm as stage 1 does not use it; later stages get the gatekeeper.
        vel::Value keeper = state[6];
        switch (vel::Value(state[1]).Int32()) {
        case 0:
            f.at(5), f.call(fn::array_set, state, 6, game_assets::obj_c4_gatekeeper);
            f.at(6), f.of(game_assets::obj_brisella, slot::walking) = 1;
            // Fades the song to 30 percent of the player's setting over 500 milliseconds: a
            // music_volume of 80 gives a gain of 0.24. Stage 35 brings it back to 0.8.
            f.at(7), f.call(fn::audio_sound_gain, f.global(global::song),
                            0.3 * f.global(global::music_volume) / 100, 500);
            [[fallthrough]];
        case 1:
            // The walk ends on exact equality, so approach has to land on 12608 and not step past
            // it.
            if (f.at(9), f.of(game_assets::obj_brisella, var::x) == 12608) {
                f.at(10), f.call(fn::array_set, state, 1, 3);
                continue;
            }
            f.at(13), f.of(game_assets::obj_brisella, var::x) =
                          f.run(vel_Script_approach, f.of(game_assets::obj_brisella, var::x), 12608,
                                f.of(game_assets::obj_brisella, slot::my_speed));
            f.at(14), f.of(game_assets::obj_brisella, slot::walking) = 1;
            // A wait of 1 resumes the scene on the manager's next count. Stages 1 and 2 thus form
            // a loop with one step of walking per call; the later pairs of stages work the same
            // way.
            f.at(15), f.call(fn::array_set, state, 0, 1);
            f.at(16), f.call(fn::array_set, state, 1, 2);
            return f.at(17), f.ret(1);
        case 2:
            // Goes back to the loop's test within the same call, so the jump costs no extra step.
            f.at(19), f.call(fn::array_set, state, 1, 1);
            continue;
        case 3:
            f.at(22), f.of(game_assets::obj_brisella, slot::walking) = 0;
            f.at(23), f.call(fn::array_set, state, 0, 25);
            f.at(24), f.call(fn::array_set, state, 1, 4);
            return f.at(25), f.ret(1);
        case 4: {
            f.at(27);
            // The first entry is spoken here and the second in stage 26, so phrase_unlocked needs
            // at least two.
            vel::Value pages = f.of(keeper, slot::phrase_unlocked);
            f.at(28), f.of(keeper, slot::balloon) =
                          f.run(vel_Script_instance_create_v, f.of(keeper, var::x), f.of(keeper, var::y),
                                game_assets::obj_custom_txtballoon, pages[0]);
            // The balloon is also kept in the state array, since the stages that wait for it run
            // in later calls.
            f.at(29), f.call(fn::array_set, state, 7, f.of(keeper, slot::balloon));
            f.at(30), f.of(state[7], slot::textbox_sprite) = game_assets::spr_fancybox_white_bigger2;
            [[fallthrough]];
        }
        case 5:
            // The text has been read once the balloon is gone. Until then stages 5 and 6 look
            // again on each step, with no limit on the time.
            if (f.at(32), !f.call(fn::instance_exists, state[7])) {
                f.at(33), f.call(fn::array_set, state, 1, 7);
                continue;
            }
            f.at(36), f.call(fn::array_set, state, 0, 1);
            f.at(37), f.call(fn::array_set, state, 1, 6);
            return f.at(38), f.ret(1);
        case 6:
            f.at(40), f.call(fn::array_set, state, 1, 5);
            continue;
        case 7:
            f.at(43), f.call(fn::array_set, state, 0, 5);
            f.at(44), f.call(fn::array_set, state, 1, 8);
            return f.at(45), f.ret(1);
        case 8:
            f.at(47), f.of(keeper, var::image_xscale) = -1;
            f.at(48), f.call(fn::array_set, state, 0, 5);
            f.at(49), f.call(fn::array_set, state, 1, 9);
            return f.at(50), f.ret(1);
        case 9:
            // The counter, not the arrival, ends this flight: 100 rounds are played even if the
            // keeper is at 12832, 1536 sooner, and it stops short if the way is longer.
            f.at(52), f.call(fn::array_set, state, 10, 100);
            [[fallthrough]];
        case 10:
            if (f.at(54), state[10] < 1) {
                f.at(55), f.call(fn::array_set, state, 1, 13);
                continue;
            }
            f.at(58), f.of(keeper, var::x) = f.run(vel_Script_approach, f.of(keeper, var::x), 12832, 1);
            f.at(59), f.of(keeper, var::y) = f.run(vel_Script_approach, f.of(keeper, var::y), 1536, 1);
            f.at(60), f.call(fn::array_set, state, 0, 1);
            f.at(61), f.call(fn::array_set, state, 1, 11);
            return f.at(62), f.ret(1);
        case 11:
            f.at(64), f.call(fn::array_set, state, 10, state[10] - 1);
            f.at(65), f.call(fn::array_set, state, 1, 10);
            continue;
        case 13:
            f.at(68), f.call(fn::array_set, state, 0, 25);
            f.at(69), f.call(fn::array_set, state, 1, 14);
            return f.at(70), f.ret(1);
        case 14:
            f.at(72), f.of(keeper, var::image_index) = 1;
            // Floating is off from here until stage 26, which covers the breaking of the blocks
            // and the flight back.
            f.at(73), f.of(keeper, slot::floating) = 0;
            f.at(74), f.call(fn::array_set, state, 0, 35);
            f.at(75), f.call(fn::array_set, state, 1, 15);
            return f.at(76), f.ret(1);
        case 15:
            // Entry 8 counts up through the blocks while entry 10 counts down the rounds left.
            // With 3 blocks the indexes are 0, 1, 2 and the counter 3, 2, 1.
            f.at(78), f.call(fn::array_set, state, 8, 0);
            f.at(79), f.of(keeper, slot::destroying_blocks) = 1;
            f.at(80),
                f.call(fn::array_set, state, 10, f.call(fn::array_length_1d, f.of(keeper, slot::block)));
            [[fallthrough]];
        case 16: {
            // An empty block list comes here with a counter of 0 and goes straight to stage 19.
            if (f.at(82), state[10] < 1) {
                f.at(83), f.call(fn::array_set, state, 1, 19);
                continue;
            }
            f.at(86);
            vel::Value blocks = f.of(keeper, slot::block);
            vel::Value b = blocks[state[8]];
            // The copy has to be made before the block is destroyed, because it takes its position
            // from it. It stands in the same place as an obj_not_solid, so the picture remains
            // while the obstacle is gone.
            f.at(87), f.call(fn::array_set, state, 9,
                             f.run(vel_Script_instance_create_v, f.of(b, var::x), f.of(b, var::y),
                                   game_assets::obj_not_solid, game_assets::spr_gatekeeper_block));
            f.at(88), f.of(state[9], var::image_index) += 1;
            f.at(89), f.call(fn::instance_destroy, b);
            f.at(90), f.call(fn::audio_play_sound, game_assets::snd_gatekeeper_destroy_block, 0, 0);
            f.at(91), f.call(fn::array_set, state, 8, state[8] + 1);
            // Each block gets 25 steps before the next one; 4 blocks take 100 steps.
            f.at(92), f.call(fn::array_set, state, 0, 25);
            f.at(93), f.call(fn::array_set, state, 1, 17);
            return f.at(94), f.ret(1);
        }
        case 17:
            f.at(96), f.call(fn::array_set, state, 10, state[10] - 1);
            f.at(97), f.call(fn::array_set, state, 1, 16);
            continue;
        case 19:
            // Takes back what stages 14 and 15 set, except floating.
            f.at(100), f.of(keeper, slot::destroying_blocks) = 0;
            f.at(101), f.of(keeper, var::image_index) = 0;
            f.at(102), f.call(fn::array_set, state, 0, 30);
            f.at(103), f.call(fn::array_set, state, 1, 20);
            return f.at(104), f.ret(1);
        case 20:
            f.at(106), f.of(keeper, var::image_xscale) = 1;
            f.at(107), f.call(fn::array_set, state, 0, 25);
            f.at(108), f.call(fn::array_set, state, 1, 21);
            return f.at(109), f.ret(1);
        case 21:
            // The way back has the same count and the same rate as the way out, and aims at the
            // place where the keeper was created.
            f.at(111), f.call(fn::array_set, state, 10, 100);
            [[fallthrough]];
        case 22:
            if (f.at(113), state[10] < 1) {
                f.at(114), f.call(fn::array_set, state, 1, 25);
                continue;
            }
            f.at(117), f.of(keeper, var::x) =
                           f.run(vel_Script_approach, f.of(keeper, var::x), f.of(keeper, var::xstart), 1);
            f.at(118), f.of(keeper, var::y) =
                           f.run(vel_Script_approach, f.of(keeper, var::y), f.of(keeper, var::ystart), 1);
            f.at(119), f.call(fn::array_set, state, 0, 1);
            f.at(120), f.call(fn::array_set, state, 1, 23);
            return f.at(121), f.ret(1);
        case 23:
            f.at(123), f.call(fn::array_set, state, 10, state[10] - 1);
            f.at(124), f.call(fn::array_set, state, 1, 22);
            continue;
        case 25:
            f.at(127), f.call(fn::array_set, state, 0, 5);
            f.at(128), f.call(fn::array_set, state, 1, 26);
            return f.at(129), f.ret(1);
        case 26: {
            f.at(131), f.of(keeper, slot::floating) = 1;
            f.at(132);
            vel::Value pages = f.of(keeper, slot::phrase_unlocked);
            // From here the scene repeats stages 4 to 6 with the second text; entry 7 is
            // overwritten, as the first balloon no longer exists.
            f.at(133), f.of(keeper, slot::balloon) =
                           f.run(vel_Script_instance_create_v, f.of(keeper, var::x), f.of(keeper, var::y),
                                 game_assets::obj_custom_txtballoon, pages[1]);
            f.at(134), f.call(fn::array_set, state, 7, f.of(keeper, slot::balloon));
            f.at(135), f.of(state[7], slot::textbox_sprite) = game_assets::spr_fancybox_white_bigger2;
            [[fallthrough]];
        }
        case 27:
            if (f.at(137), !f.call(fn::instance_exists, state[7])) {
                f.at(138), f.call(fn::array_set, state, 1, 29);
                continue;
            }
            f.at(141), f.call(fn::array_set, state, 0, 1);
            f.at(142), f.call(fn::array_set, state, 1, 28);
            return f.at(143), f.ret(1);
        case 28:
            f.at(145), f.call(fn::array_set, state, 1, 27);
            continue;
        case 29:
            f.at(148), f.call(fn::array_set, state, 0, 5);
            f.at(149), f.call(fn::array_set, state, 1, 30);
            return f.at(150), f.ret(1);
        case 30:
            f.at(152), f.of(keeper, var::image_xscale) = -1;
            f.at(153), f.call(fn::array_set, state, 0, 5);
            f.at(154), f.call(fn::array_set, state, 1, 31);
            return f.at(155), f.ret(1);
        case 31:
            // Up to 300 rounds at 2 instead of 100 at 1. Again the count decides when the flight
            // is over.
            f.at(157), f.call(fn::array_set, state, 10, 300);
            [[fallthrough]];
        case 32:
            if (f.at(159), state[10] < 1) {
                f.at(160), f.call(fn::array_set, state, 1, 35);
                continue;
            }
            f.at(163), f.of(keeper, var::x) = f.run(vel_Script_approach, f.of(keeper, var::x), 14016, 2);
            f.at(164), f.of(keeper, var::y) = f.run(vel_Script_approach, f.of(keeper, var::y), 1504, 2);
            f.at(165), f.call(fn::array_set, state, 0, 1);
            f.at(166), f.call(fn::array_set, state, 1, 33);
            return f.at(167), f.ret(1);
        case 33:
            f.at(169), f.call(fn::array_set, state, 10, state[10] - 1);
            f.at(170), f.call(fn::array_set, state, 1, 32);
            continue;
        case 35:
            // Comes last because the stages before it read and write the keeper's fields.
            f.at(173), f.call(fn::instance_destroy, keeper);
            f.at(174), f.call(fn::audio_sound_gain, f.global(global::song),
                              f.global(global::music_volume) / 100, 500);
            [[fallthrough]];
        // The end of the scene falls in here. Numbers without a case, such as 12, 18, 24 and 34,
        // would land here too and end it early, so a new jump needs a matching case.
        default:
            f.at(177), f.call(fn::array_set, state, 0, 0);
            return f.at(178), f.ret(0);
        }
    }
}

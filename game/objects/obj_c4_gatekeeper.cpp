// The gatekeeper of course 4: answers in a sign message while mage clowns remain or the four diamonds
// are missing, else starts its cutscene, which opens the wall of gatekeeper blocks; it bobs up and down,
// and shakes while it breaks the blocks.
#include "game_assets.h"
#include "game_code.h"
#include "game/BuiltinConstants.h"

// Runs a character who talks, floats and shakes. At creation it fixes whether it will unlock,
// prepares its phrases and lists the blocks. Its Step has two independent halves: the first shows
// or fades one message balloon, or starts the cutscene, by her distance; the second bobs it or,
// while destroying_blocks is set, shakes it. The bob lives in extray, which the Draw event adds to
// y, while the shake changes y itself.
VEL_EVENT(obj_c4_gatekeeper, Create, 0) {
    vel::Frame f(__func__, self, other);
    // Decided once: diamonds gained after this instance is created do not change its answer.
    f[slot::will_unlock] = f.global(global::diamonds) >= 4 ? 1 : 0;
    f.at(1), f[slot::phrase_locked] =
                 "I could easily disable the protection mechanism behind me if someone gave "
                 "me the \\Afour diamonds\\N from Sky City.";
    // Entry 0 holds the lines up to the opening and entry 1 the farewell. The doubled backslashes
    // leave single ones in the text, as marks before a letter.
    f.at(2),
        f[slot::phrase_unlocked][0] = f.run(
            vel_Script_pack, "Hello there, traveler. Nice to meet you.",
            "Oh, you want to know about what is behind me?",
            "It's a protection mechanism made for the ancient Red Palace.",
            "Since the war between the Youseis and Youkais ended, the four palaces have been locked.",
            "A powerful weapon called the \\RFire Crown\\N is guarded there.",
            "Most people can't use it, though. They require a body with both strong physique and magic "
            "appititude.",
            "... You wanna try it? I can't let you do that. That would be dangeous.",
            "But perhaps, if you were to find the \\Afour diamonds \\Nfrom Course 3, we could negotiate.",
            "... Wait, did you just say you actually got them?!",
            "Let's make a deal. I will allow you to access the ancient Red Palace.",
            "But in return, I want those shiny diamonds.",
            "Why I want them? Because they are unbreakable, of course! I will sell them for a fortune.",
            "Alright, let me open this.");
    f.at(17),
        f[slot::phrase_unlocked][1] =
            f.run(vel_Script_pack,
                  "Ok, done! It was a pleasure to make business with you. I'm going to the Yousei capital.",
                  "So, goodbye! Hope we see each other again, foreign girl.");
    f.at(20), f[slot::mage_phrase] = "I want to talk in private... could you defeat the \\OMage Clowns\\N?";
    // -1 means that no balloon exists; the Step tests for it before it touches the balloon.
    f.at(21), f[slot::balloon] = -1;
    f.at(22), f[var::image_speed] = 0;
    f.at(23);
    // The list is taken once, so blocks created later are not in it, and with no blocks nothing is
    // stored.
    for (vel::Real i = 0; i < f.call(fn::instance_number, game_assets::obj_gatekeeper_block); i += 1)
        f.at(24), f[slot::block][i] = f.call(fn::instance_find, game_assets::obj_gatekeeper_block, i);
    f.at(25), f[slot::extray] = 0;
    f.at(26), f[slot::timer] = 0;
    f.at(27), f[slot::timerdir] = 1;
    f.at(28), f[slot::destroying_blocks] = 0;
    f.at(29), f[slot::shaking_value] = 1;
    f.at(30), f[slot::shaking_alarm] = 3;
    f.at(31), f[slot::floating] = 1;
}

VEL_EVENT(obj_c4_gatekeeper, Step, 0) {
    vel::Frame f(__func__, self, other);
    if (!f.global(global::__cutscene)) {
        if (f.at(1), vel::And(f.call(fn::instance_exists, game_assets::obj_brisella)) &&
                         f.call(fn::distance_to_object, game_assets::obj_brisella) < 128) {
            // Mage clowns come first: while one is left, even a heroine with the diamonds gets
            // only the private talk message.
            if (f.at(2), f.call(fn::instance_number, game_assets::obj_mage_clown) == 0) {
                if (f.at(3), f[slot::will_unlock]) {
                    f.at(4), f.run(vel_Script_cutscene_init, game_assets::cutscene_gatekeeper);
                } else if (f.at(5), f[slot::balloon] == -1) {
                    // The text is fixed when the balloon is created. If the last clown goes while
                    // it is showing, the old phrase stays until she leaves and the balloon has
                    // faded.
                    f.at(6), f[slot::balloon] = f.run(vel_Script_instance_create_v, f[var::x],
                                                      f[var::y] - 106, game_assets::obj_info_sign_message,
                                                      f[var::id], f[slot::phrase_locked]);
                } else {
                    f.at(8), f.of(f[slot::balloon], var::image_alpha) =
                                 f.run(vel_Script_approach, f.of(f[slot::balloon], var::image_alpha), 1, 0.1);
                }
            } else if (f.at(10), f[slot::balloon] == -1) {
                f.at(11), f[slot::balloon] =
                              f.run(vel_Script_instance_create_v, f[var::x], f[var::y] - 106,
                                    game_assets::obj_info_sign_message, f[var::id], f[slot::mage_phrase]);
            } else {
                f.at(13), f.of(f[slot::balloon], var::image_alpha) =
                              f.run(vel_Script_approach, f.of(f[slot::balloon], var::image_alpha), 1, 0.1);
            }
        } else if (f.at(15), f[slot::balloon] != -1) {
            // She is away or gone: the alpha falls by 0.1 a step, ten steps from full. Resetting
            // balloon to -1 after the destroy keeps later steps off a dead instance and lets her
            // next visit create a new one.
            f.at(16), f.of(f[slot::balloon], var::image_alpha) =
                          f.run(vel_Script_approach, f.of(f[slot::balloon], var::image_alpha), 0, 0.1);
            if (f.at(17), f.of(f[slot::balloon], var::image_alpha) == 0) {
                f.at(18), f.call(fn::instance_destroy, f[slot::balloon]);
                f.at(19), f[slot::balloon] = -1;
            }
        }
    }
    if (f.at(23), f[slot::destroying_blocks]) {
        // The shake waits until floating is cleared. Every third step moves y by shaking_value and
        // flips its sign, so from 200 it goes to 201, back to 200 and so on without drifting.
        if (f.at(24), !f[slot::floating] && vel::Value(f[slot::shaking_alarm]).Int64() >= 1) {
            f.at(25), f[slot::shaking_alarm] -= 1;
            if (f.at(26), !f[slot::shaking_alarm]) {
                f.at(27), f[var::y] += f[slot::shaking_value];
                f.at(28), f[slot::shaking_value] *= -1;
                f.at(29), f[slot::shaking_alarm] = 3;
            }
        }
    } else {
        // timerdir switches between 1 and -1, and -1 counts as false, so it picks the else branch.
        // The timer turns at 61 and at -61, which makes a full cycle 244 steps.
        if (f.at(33), f[slot::timerdir]) {
            f.at(34), f[slot::timer] += 1;
            if (f.at(35), f[slot::timer] > 60) f.at(36), f[slot::timerdir] *= -1;
        } else {
            f.at(38), f[slot::timer] -= 1;
            if (f.at(39), f[slot::timer] < -60) f.at(40), f[slot::timerdir] *= -1;
        }
        // The offset is worked out afresh from the timer and not added up, and floor keeps it to
        // whole pixels. During the shaking this branch is skipped, so extray holds its last value.
        f.at(42),
            f[slot::extray] = f.call(fn::floor, f.run(vel_Script_EaseInOutSine, f[slot::timer], -32, 32, 60));
    }
}

VEL_EVENT(obj_c4_gatekeeper, Draw, 0) {
    vel::Frame f(__func__, self, other);
    // The offset is applied only to the picture: distance tests and the balloon's place use the
    // unmoved y.
    f.call(fn::draw_sprite_ext, f[var::sprite_index], f[var::image_index], f[var::x],
           f[var::y] + f[slot::extray], f[var::image_xscale], f[var::image_yscale], f[var::image_angle],
           c_white, f[var::image_alpha]);
}

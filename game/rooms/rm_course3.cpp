// Instance creation code of rm_course3: settings of placed instances that differ from their Create.
#include "game_assets.h"
#include "game_code.h"

// Links joints into chains, removes diamonds already counted and sets distances, texts and angles
// for single instances. Each joint holds the number of its successor in next_joint, and -4 closes
// a chain. The diamonds depend on one global count, which four bodies compare with the thresholds
// 1 to 4. No body calls another, so the numbers alone tie the instances together.
VEL_ROOM_CREATION(rm_course3, 497) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100735;
}

VEL_ROOM_CREATION(rm_course3, 498) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100736;
}

VEL_ROOM_CREATION(rm_course3, 499) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100737;
}

VEL_ROOM_CREATION(rm_course3, 500) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100738;
}

VEL_ROOM_CREATION(rm_course3, 501) {
    vel::Frame f(__func__, self, other);
    // -4 is the value of GameMaker's noone, so this joint has no successor.
    f[slot::next_joint] = -4;
}

VEL_ROOM_CREATION(rm_course3, 502) {
    vel::Frame f(__func__, self, other);
    // This number is one below the 100735 stored by instance 497, although the body stands after
    // it: the order of the bodies says nothing about the order in a chain.
    f[slot::next_joint] = 100734;
}

VEL_ROOM_CREATION(rm_course3, 503) {
    vel::Frame f(__func__, self, other);
    // Runs as the room is set up, so the instance is gone before play begins. The four thresholds
    // work as a ladder: a count of 2 removes this one and instance 520, while 528 and 544 stay.
    if (f.global(global::diamonds_before_death) >= 1) f.call(fn::instance_destroy);
}

VEL_ROOM_CREATION(rm_course3, 504) {
    vel::Frame f(__func__, self, other);
    f[slot::horizontal] = 0;
    f.at(1), f[slot::max_distance] = 416;
}

VEL_ROOM_CREATION(rm_course3, 505) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100753;
}

VEL_ROOM_CREATION(rm_course3, 506) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100755;
}

VEL_ROOM_CREATION(rm_course3, 507) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = -4;
}

VEL_ROOM_CREATION(rm_course3, 508) {
    vel::Frame f(__func__, self, other);
    // Only the distance changes here. The horizontal setting keeps the value from Create, unlike
    // in instance 504, which sets both.
    f[slot::max_distance] = 160;
}

VEL_ROOM_CREATION(rm_course3, 509) {
    vel::Frame f(__func__, self, other);
    // Far from the numbers around it, 100755 and 100777, so a link can't be worked out by adding
    // one to its neighbour.
    f[slot::next_joint] = 100941;
}

VEL_ROOM_CREATION(rm_course3, 510) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100777;
}

VEL_ROOM_CREATION(rm_course3, 511) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = -4;
}

VEL_ROOM_CREATION(rm_course3, 512) {
    vel::Frame f(__func__, self, other);
    // Five bodies in a row count from 100778 up to 100782, and instance 517 then closes with -4.
    f[slot::next_joint] = 100778;
}

VEL_ROOM_CREATION(rm_course3, 513) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100779;
}

VEL_ROOM_CREATION(rm_course3, 514) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100780;
}

VEL_ROOM_CREATION(rm_course3, 515) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100781;
}

VEL_ROOM_CREATION(rm_course3, 516) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100782;
}

VEL_ROOM_CREATION(rm_course3, 517) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = -4;
}

VEL_ROOM_CREATION(rm_course3, 518) {
    vel::Frame f(__func__, self, other);
    f[slot::angle] = 180;
}

VEL_ROOM_CREATION(rm_course3, 519) {
    vel::Frame f(__func__, self, other);
    f[slot::angle] = 180;
}

VEL_ROOM_CREATION(rm_course3, 520) {
    vel::Frame f(__func__, self, other);
    // Second rung of the ladder: a count of 1 leaves this instance in place and removes only 503.
    if (f.global(global::diamonds_before_death) >= 2) f.call(fn::instance_destroy);
}

VEL_ROOM_CREATION(rm_course3, 521) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100817;
}

VEL_ROOM_CREATION(rm_course3, 522) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100818;
}

VEL_ROOM_CREATION(rm_course3, 523) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100819;
}

VEL_ROOM_CREATION(rm_course3, 524) {
    vel::Frame f(__func__, self, other);
    // The run 100817, 100818, 100819 skips 100820 here. Filling the gap to make it even would link
    // to a different number.
    f[slot::next_joint] = 100821;
}

VEL_ROOM_CREATION(rm_course3, 525) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100822;
}

VEL_ROOM_CREATION(rm_course3, 526) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100823;
}

VEL_ROOM_CREATION(rm_course3, 527) {
    vel::Frame f(__func__, self, other);
    f[slot::horizontal] = 0;
    f.at(1), f[slot::max_distance] = 320;
}

VEL_ROOM_CREATION(rm_course3, 528) {
    vel::Frame f(__func__, self, other);
    // Third rung, so this instance stays for counts of 0, 1 and 2.
    if (f.global(global::diamonds_before_death) >= 3) f.call(fn::instance_destroy);
}

VEL_ROOM_CREATION(rm_course3, 529) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100843;
}

VEL_ROOM_CREATION(rm_course3, 530) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100844;
}

VEL_ROOM_CREATION(rm_course3, 531) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100845;
}

VEL_ROOM_CREATION(rm_course3, 532) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100846;
}

VEL_ROOM_CREATION(rm_course3, 533) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100847;
}

VEL_ROOM_CREATION(rm_course3, 534) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100848;
}

VEL_ROOM_CREATION(rm_course3, 535) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100849;
}

VEL_ROOM_CREATION(rm_course3, 536) {
    vel::Frame f(__func__, self, other);
    // Breaks into the run between 100849 and 100850, which goes on in the next body.
    f[slot::next_joint] = 100922;
}

VEL_ROOM_CREATION(rm_course3, 537) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100850;
}

VEL_ROOM_CREATION(rm_course3, 538) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100851;
}

VEL_ROOM_CREATION(rm_course3, 539) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100852;
}

VEL_ROOM_CREATION(rm_course3, 540) {
    vel::Frame f(__func__, self, other);
    f[slot::destiny] = "Stay the Night";
}

VEL_ROOM_CREATION(rm_course3, 541) {
    vel::Frame f(__func__, self, other);
    f[slot::max_distance] = 256;
}

VEL_ROOM_CREATION(rm_course3, 542) {
    vel::Frame f(__func__, self, other);
    // One below the 100817 held by instance 521, which stands much earlier.
    f[slot::next_joint] = 100816;
}

VEL_ROOM_CREATION(rm_course3, 543) {
    vel::Frame f(__func__, self, other);
    // Likewise one below the 100843 of instance 529.
    f[slot::next_joint] = 100842;
}

VEL_ROOM_CREATION(rm_course3, 544) {
    vel::Frame f(__func__, self, other);
    // Last rung: a count of 4 or more removes all four instances.
    if (f.global(global::diamonds_before_death) >= 4) f.call(fn::instance_destroy);
}

VEL_ROOM_CREATION(rm_course3, 545) {
    vel::Frame f(__func__, self, other);
    // Carries on from the 100852 of instance 539, with other settings in between.
    f[slot::next_joint] = 100853;
}

VEL_ROOM_CREATION(rm_course3, 546) {
    vel::Frame f(__func__, self, other);
    f[slot::next_joint] = 100772;
}

VEL_ROOM_CREATION(rm_course3, 547) {
    vel::Frame f(__func__, self, other);
    // Page 2 of book 0, after page 0 in rm_course1 and page 1 in rm_course2.
    f[slot::my_book][0] = 0;
    f.at(1), f[slot::page_number][0] = 2;
}

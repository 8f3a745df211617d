// The game's fixed content: the six courses, the three palaces, the nine songs and the 23 library
// pages, built once at start-up, and the scripts that look them up.
#include "game_code.h"

#include <initializer_list>

namespace {

// game_initialize_course_data turns each row into one course record, which goes both into the
// row's list and into the course map. The name is the map's key, so it must be unique across
// regular courses and palaces together: of two rows with one name, the map would keep the later.
struct CourseRow {
    // Held as a slot and not as the array itself, so the table can stay constant; the array is
    // looked up through f.global when the row is read.
    vel::Slot list; // the regular courses or the palaces
    const char* name;
    const char* room;
    // A name from kSongs, spelled exactly as there, not an asset: "Culvert" here leads to
    // "song_course2" there. A name that kSongs lacks would make game_get_song fall back.
    const char* song;
    // An initializer_list only refers to its texts. They live as long as kCourses because the rows
    // are initialized in place; a copied row shares them and owns nothing.
    std::initializer_list<const char*> flavor_texts;
};

// The regular courses in play order (a course's index is its position), then the bonus palaces, which
// are found by name only. The Blue Palace plays the Yellow Palace's song.
const CourseRow kCourses[] = {
    {global::g_game_courses,
     "Vadir Evo Vuruverev",
     "rm_course1",
     "Vadir Evo Vuruverev Theme",
     {"A walk in the park. No need to rush things.",
      "Take it easy, R-E-L-A-X. Wanna have something to drink?"}},
    {global::g_game_courses,
     "Mysterious Cavern",
     "rm_course2",
     "Culvert",
     {"I should've brought a Super Repel."}},
    {global::g_game_courses,
     "Princess in the Sky with Diamonds",
     "rm_course3",
     "Course 3 PH",
     {"My heart, my wings... let us fly!", "Don't worry, these diamonds are unbreakable!"}},
    {global::g_game_courses,
     "Stay the Night",
     "rm_course4",
     "Space",
     {"On the night that left me scarred, you saved my life", "Nightly reminder that love always wins.",
      "If no one is special, maybe you can be what you want to be.# Your life is your own, OK?"}},
    {global::g_game_courses,
     "The Fragrance of Black Coffee",
     "rm_course5",
     "Amber Forest",
     {"Blacker than a moonless night, hotter and more bitter than hell itself.#That is coffee.",
      "Remember to smile no matter how bad it gets.",
      "Bit by bit, my heart was charmed by that radiant smile."}},
    {global::g_game_courses,
     "Frost Parade",
     "rm_course6",
     "Snowy Cottage - Day",
     {"Beware the miasma of the void... Frost Parade.",
      "Those who fly are justified by wearing the badge 'WE ARE THE CHOSEN FAIRIES!'."}},
    {global::g_game_bonus_courses,
     "Yellow Palace",
     "rm_yellow_palace",
     "Yellow Palace Theme",
     {"Welcome to the Yellow Palace."}},
    {global::g_game_bonus_courses,
     "Red Palace",
     "rm_red_palace",
     "Red Heels",
     {"Welcome to the Red Palace."}},
    {global::g_game_bonus_courses,
     "Blue Palace",
     "rm_blue_palace",
     "Yellow Palace Theme",
     {"Welcome to the Blue Palace."}},
};

// In registration order: the first is the song an unknown name falls back to.
struct SongRow {
    // The name given to song_create. game_add_song does not see this field: it files the song
    // under whatever song_get_name returns for the finished record.
    const char* name;
    const char* asset;
};
// No row of kCourses names "Snowy Cottage - Night"; it is registered all the same, so that
// game_get_song can find it. New songs can go at the end without changing the fallback, while a
// new first row would replace it.
const SongRow kSongs[] = {
    {"Yellow Palace Theme", "song_bonus_course"},
    {"Red Heels", "song_red_heels"},
    {"Vadir Evo Vuruverev Theme", "song_course1"},
    {"Culvert", "song_course2"},
    {"Course 3 PH", "song_course3_placeholder"},
    {"Space", "song_course4_placeholder"},
    {"Amber Forest", "song_course5"},
    {"Snowy Cottage - Day", "song_course6_day"},
    {"Snowy Cottage - Night", "song_course6_night"},
};

// The pages in the order that numbers them within their book; texts exactly as shown in the library,
// closing blanks and "#" included.
struct PageRow {
    // Rows are appended to their book as they are met, so only the order among rows of the same
    // book counts; the books' rows need not stand together.
    vel::Slot book;
    // The "Part" numbers are typed into the titles, not computed, so a part added in the middle
    // means renaming those after it.
    const char* title;
    // Several pages may share a picture, so the number in its name is not the page's place in the
    // book: both parts of "Frost Parade" use spr_land_page6_asset, as the sixth and seventh pages
    // of the lands.
    const char* picture;
    // Picture and text have the same type, so the compiler would not notice the two swapped in a
    // row.
    const char* text;
};
// Seven pages go to the lands, ten to the creatures and six to the palaces. A long text is split
// into adjacent literals, which C++ joins with nothing between them, so the blank before a closing
// quote is what separates the words.
const PageRow kPages[] = {
    {global::g_library_manager_lands, "Vadir Evo Vuruverev", "spr_land_page1_asset",
     "This land was once a lifeless wasteland until recently, when a mage came and cast a powerful spell on "
     "it. Many Red and Blue Youseis have been residing here since then."},
    {global::g_library_manager_lands, "Hachi-Roku Caverns", "spr_land_page2_asset",
     "86 underground caves form together and make up the massive Hachi-Roku system. 30 years ago, youseis "
     "found large amounts of potable water and Kokuseki sediments within the caverns, and an effort has been "
     "made since then to extract both."},
    {global::g_library_manager_lands, "Fantastic Cloud Infrastructure", "spr_land_page3_asset",
     "To more easily explore the Hachi-Roku caverns, the yousei built an infrastructure that would directly "
     "connect The Old Grasslands to one of the caves. Since they can fly, not much effort was put into "
     "making "
     "it safe."},
    {global::g_library_manager_lands, "The Old Grasslands", "spr_land_page4_asset",
     "The Old Grasslands are rural fields that belong to the yousei. One landmark is the Awakara Bridge, "
     "which "
     "is the main route for transporting coffee and other commodities. It is safe to cross at daytime, but "
     "clowns might come to prank you at night."},
    {global::g_library_manager_lands, "Amber Forest", "spr_land_page5_asset",
     "The Amber Forest is famous for maintaining its colors as different seasons pass by. It is mostly "
     "habituated by wild animals and youseis that work on coffee production."},
    {global::g_library_manager_lands, "Frost Parade: Part 1", "spr_land_page6_asset",
     "A collection of villages exist in the North Mountains. These mountains form the barrier between youkai "
     "and yousei lands. The area was named by yousei, who noticed that the snow naturally tasted like frost "
     "parade cream."},
    {global::g_library_manager_lands, "Frost Parade: Part 2", "spr_land_page6_asset",
     "Some yousei also speak cryptically of voids when asked. This has not been observed anywhere else, and "
     "could be related to living with youkais."},
    {global::g_library_manager_creatures, "Blue Yousei", "spr_creatures_page1_asset",
     "Blue Youseis are a cast of youseis that are born with natural magic aptitude. Only a few properly "
     "study "
     "magic, however, and many prefer to spend their time playing childish pranks. Legend says that their "
     "hearts never grow old."},
    {global::g_library_manager_creatures, "Red Yousei", "spr_creatures_page2_asset",
     "Red Youseis are a cast of low magic aptitude youseis, perceived as more intelligent by other casts of "
     "yousei. Physically, they are undistinguishable from Blue Youseis, to the point where the two classes "
     "often live together."},
    {global::g_library_manager_creatures, "Spooky: Part 1", "spr_creatures_page3_asset",
     "Spookies are artificial creatures with humanoid bodies and nocturnal habits. They don't have to eat, "
     "have a lifespan of 40 years, and possess intelligence comparable to that of humans."},
    {global::g_library_manager_creatures, "Spooky: Part 2", "spr_creatures_page3_asset",
     "The very first Spooky was created by a human scientist who tried to create a slave. He died due to "
     "illness, and his creation became free.#Spookies are genderless, and thus it is unknown how they "
     "multiply."},
    {global::g_library_manager_creatures, "Mage Clown: Part 1", "spr_creatures_page4_asset",
     "200 years ago, a civil war between human mages happened. One branch wanted to share their research "
     "with "
     "yousei casts, but another group saw this as a risk, as they used that very magic to produce goods that "
     "were sold to youseis. "},
    {global::g_library_manager_creatures, "Mage Clown: Part 2", "spr_creatures_page4_asset",
     "The war was ended when an elder yousei unleashed a surprise attack on the humans that opposed them. "
     "The "
     "soul splitting attack was so powerful, that the affected humans ended up having their souls mix with "
     "members of a passing circus. "},
    {global::g_library_manager_creatures, "Mage Clown: Part 3", "spr_creatures_page4_asset",
     "Even 200 years later, Mage Clown folk come out at night to entertain visitors in the area. It's not "
     "clear whether they age or not, but they don't act like they will move out from this world any time "
     "soon."},
    {global::g_library_manager_creatures, "Araikuma", "spr_creatures_page5_asset",
     "The Araikumas are wild animals that live in the Amber Forest. They are very friendly and can be "
     "domesticated. If an Araikuma likes someone, it will mindlessly jump at them. If well fed, an Araikuma "
     "can grow to massive sizes."},
    {global::g_library_manager_creatures, "Ice Servant: Part 1", "spr_creatures_page6_asset",
     "Sentient constructs of pure steel, made by yousei as protectors. It takes a yousei with strong levels "
     "of "
     "magic to make one, though after creation they are fully autonomous and can be commanded even by lesser "
     "yousei casts."},
    {global::g_library_manager_creatures, "Ice Servant: Part 2", "spr_creatures_page6_asset",
     "They feature Artificial Intelligence, Yousechain, Fairy of Things, Small Services architecture, "
     "Quantum "
     "Magic, and many more. Despite this knowledge, no one knows how they work. Even the youseis that built "
     "them."},
    {global::g_library_manager_palaces, "Yellow Palace: Part 1", "spr_palaces_page1_asset",
     "During the Great War between the youseis and youkais, the youseis clans united to maximize tool and "
     "weapon production. The war ended with no winners - all countries instead having their governments "
     "crumble into smaller communities."},
    {global::g_library_manager_palaces, "Yellow Palace: Part 2", "spr_palaces_page1_asset",
     "One of the youseis' most powerful creations at the time were the Power Crowns. They infused the power "
     "of "
     "elemental warriors into four different crowns, then built four massive factories that would make "
     "replicas of these crowns. "},
    {global::g_library_manager_palaces, "Yellow Palace: Part 3", "spr_palaces_page1_asset",
     "Recently, the Yellow Palace, a repurposed Thunder Crown factory, had its interior modified. A village "
     "leader, in response to dragons appearing and stealing livestock, is using it to produce mushrooms "
     "which "
     "could boost one's vitality."},
    {global::g_library_manager_palaces, "Red Palace: Part 1", "spr_palaces_page2_asset",
     "The Red Palace was once a huge factory that replicated the Fire Crown. After the war between youseis "
     "and "
     "youkais ended, the factory got reformed as a palace and was guarded by Red Youseis since then."},
    {global::g_library_manager_palaces, "Red Palace: Part 2", "spr_palaces_page2_asset",
     "The original Fire Crown was a normal crown which got infused with the soul of Aluza, a reputable "
     "martial "
     "artist with commendable fire magic and acrobatic skills. The replicas could give their users a "
     "fraction "
     "of her abilities. "},
    {global::g_library_manager_palaces, "Red Palace: Part 3", "spr_palaces_page2_asset",
     "Nowadays, the Red Palace's entrance is blocked by a mercenary mage of unknown origins. He is "
     "instructed "
     "by the yousei to not accept bribery in exchange for entry into the palace."},
};

} // namespace

// Registers a song twice over: the map finds the record by name, and the name list keeps the
// order, which the map does not, so that game_get_song knows which song came first. A name added
// again would replace the record in the map but stand twice in the list.
VEL_SCRIPT(game_add_song) {
    vel::Frame f(__func__, self, other, result);
    vel::Value song = vel::Arg(argc, args, 0);
    f.call(fn::ds_map_set, f.global(global::g_game_song_map), f.run(vel_Script_song_get_name, song), song);
    // Writing at the index equal to the current length appends: with two names in the list, the
    // third goes to index 2.
    f.at(1), f.global(global::g_game_song_name_list)[f.call(fn::array_length_1d,
                                                            f.global(global::g_game_song_name_list))] =
                 f.run(vel_Script_song_get_name, song);
}

// An unknown name gives the first song registered, with a warning.
VEL_SCRIPT(game_get_song) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    // ds_map_find_value gives undefined for a missing key, and that is how an unknown name is told
    // from a known one.
    vel::Value found = f.call(fn::ds_map_find_value, f.global(global::g_game_song_map), name);
    if (f.at(1), !f.call(fn::is_undefined, found)) return f.at(2), f.ret(found);
    f.at(4);
    // Only a string is joined to the warning; a name of another type, such as undefined, leaves
    // the quotes in the message empty.
    vel::Value shown = "";
    if (f.call(fn::is_string, name)) shown = name;
    f.at(5), f.run(vel_Script_trace, "src/brisella/Game:52:",
                   "Warning: unknown song \"" + shown + "\". Returning the first song added instead.");
    f.at(6);
    // The list holds names, not records, so the first name goes through the map once more: "Yellow
    // Palace Theme" gives the record made from "song_bonus_course". At least one song must be
    // registered by then, or there is no element 0 to read.
    vel::Value first = f.global(global::g_game_song_name_list)[0];
    return f.ret(f.call(fn::ds_map_find_value, f.global(global::g_game_song_map), first));
}

// The courses, palaces and songs; game_init adds the pages too.
VEL_SCRIPT(game_initialize_course_data) {
    // Meant to run once, on empty lists, because it appends. A second run would put the six
    // regular courses at 6 to 11 as well, and the map would then hold the later records, so that
    // "Mysterious Cavern", found by name, would have position 7 instead of 1.
    vel::Frame f(__func__, self, other, result);
    for (const CourseRow& row : kCourses) {
        vel::Value texts = f.call(fn::array_create, 0);
        // Each text is written at the current length, so the three of "Stay the Night" land at 0,
        // 1 and 2 in the order of the row.
        for (const char* text : row.flavor_texts)
            texts[f.call(fn::array_length_1d, texts)] = text;
        f.at(1);
        // course_create takes the texts before the room and the song, which is not the order of
        // the row's fields.
        vel::Value course = f.run(vel_Script_course_create, row.name, texts, row.room, row.song);
        // The row's own list decides the position: the regular courses get 0 to 5, and the palaces
        // count from 0 again in theirs.
        f.at(2), f.global(row.list)[f.call(fn::array_length_1d, f.global(row.list))] = course;
        // The same record goes into the list and the map. That is what lets a course found by name
        // be located in the list afterwards: "Frost Parade" from game_get_course has position 5.
        f.at(3), f.call(fn::ds_map_set, f.global(global::g_game_course_map), row.name, course);
    }
    // The songs are registered after the courses. The courses can come first because they are
    // given only the song's name, which needs no song record yet.
    for (const SongRow& row : kSongs)
        f.at(5), f.run(vel_Script_game_add_song, f.run(vel_Script_song_create, row.name, row.asset));
}

// Adds the 23 pages to the three books, which must be empty.
VEL_SCRIPT(game_initialize_book_data) {
    vel::Frame f(__func__, self, other, result);
    // library_book_add_page takes the text before the picture, the reverse of PageRow, so the
    // fields are passed by name and not in the row's order.
    for (const PageRow& row : kPages)
        f.at(1),
            f.run(vel_Script_library_book_add_page, f.global(row.book), row.title, row.text, row.picture);
}

// `courses` lists the six course names in play order: a creation code of the Blue Palace reads it, and
// nothing else gives it a value.
VEL_SCRIPT(game_init) {
    // The course data must be built first, since the loop below takes its names from
    // g_game_courses; run the other way round, `courses` would come out without them.
    vel::Frame f(__func__, self, other, result);
    f.run(vel_Script_game_initialize_course_data);
    // A new array replaces the old value, so this list starts from nothing at each call, unlike
    // the course lists, which grow.
    f.at(1), f.global(global::courses) = f.call(fn::array_create, 0);
    f.at(2);
    // Names are written at the index of their course, so a position means the same in both arrays:
    // `courses[3]` is "Stay the Night".
    for (vel::Value i = 0; i < f.call(fn::array_length_1d, f.global(global::g_game_courses)); ++i)
        f.at(3), f.global(global::courses)[i] =
                     f.run(vel_Script_course_get_name, f.global(global::g_game_courses)[i]);
    f.at(4), f.run(vel_Script_game_initialize_book_data);
}

// Finds regular courses and palaces alike, by exact name. An unknown name gives undefined, with no
// warning and no fallback such as game_get_song has, so a caller that is unsure of the name must
// test the result.
VEL_SCRIPT(game_get_course) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::ds_map_find_value, f.global(global::g_game_course_map), name));
}

// Holds no palaces. An index into this list is the position that game_get_course_by_position
// takes.
VEL_SCRIPT(game_get_course_list) {
    vel::Frame f(__func__, self, other, result);
    return f.ret(f.global(global::g_game_courses));
}

// The position counts from 0, so 4 is "The Fragrance of Black Coffee". It is used as it comes and
// must lie within the list; the -1 that game_get_course_position can return has to be sorted out
// by the caller first.
VEL_SCRIPT(game_get_course_by_position) {
    vel::Frame f(__func__, self, other, result);
    vel::Value position = vel::Arg(argc, args, 0);
    return f.ret(f.global(global::g_game_courses)[position]);
}

// In table order: Yellow, Red, Blue. An index here is not a course position and must not be passed
// to game_get_course_by_position, where 0 is "Vadir Evo Vuruverev".
VEL_SCRIPT(game_get_bonus_course_list) {
    vel::Frame f(__func__, self, other, result);
    return f.ret(f.global(global::g_game_bonus_courses));
}

// The same record, not an equal one: arrays compare by identity. -1 for a palace or anything else.
VEL_SCRIPT(game_get_course_position) {
    vel::Frame f(__func__, self, other, result);
    vel::Value course = vel::Arg(argc, args, 0);
    // The reverse of game_get_course_by_position, by a search from the front. The undefined that
    // game_get_course gives for an unknown name matches no record, so it ends in -1 too.
    for (vel::Value i = 0; i < f.call(fn::array_length_1d, f.global(global::g_game_courses)); ++i)
        if (f.at(1), vel::Value(f.global(global::g_game_courses)[i]) == course) return f.at(2), f.ret(i);
    return f.at(4), f.ret(-1);
}

VEL_SCRIPT(game_load_page_save_data) {
    vel::Frame f(__func__, self, other, result);
    vel::Value page = vel::Arg(argc, args, 0);
    f.run(vel_Script_library_page_get_title, page);
}

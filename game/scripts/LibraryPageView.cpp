// What the pause screen shows of the library page the reader has open: its number, and its title, text
// and picture when the page is collected. The first view of a collected page marks it read.
#include "game_code.h"

// Runs as the pause screen instance and writes its variables; a page not collected keeps the title,
// text and picture last shown.
VEL_SCRIPT(pause_menu_update_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = f.run(vel_Script_library_manager_get_current_book);
    f.at(1);
    vel::Value name = f.run(vel_Script_library_book_get_name, book);
    f.at(2), f.call(fn::show_debug_message, "book name: " + f.call(fn::string, name));
    f.at(3);
    vel::Value b = 0;
    if (f.at(4), name == "Lands") b = 0;
    if (f.at(5), name == "Creatures") b = 1;
    if (f.at(6), name == "Palaces") b = 2;
    f.at(7);
    vel::Value current_page = book[2];
    f.at(8);
    vel::Value unlocked = f.run(vel_Script_get, f.global(global::page_unlocked)[b], current_page);
    f.at(9), f.run(vel_Script_trace, "Unlocked status: " + f.call(fn::string, unlocked));
    f.at(10);
    vel::Value n = f.call(fn::string, current_page + 1);
    f.at(11), f[slot::page_number] =
                  n + "/" + f.call(fn::string, f.run(vel_Script_library_book_get_page_count, book));
    if (f.at(12), unlocked) {
        f.at(13);
        vel::Value page = f.run(vel_Script_library_book_get_current_page, book);
        f.at(14), f[slot::title] = "Page " + n + ": " + f.run(vel_Script_library_page_get_title, page);
        f.at(15), f[slot::content] = f.run(vel_Script_library_page_get_text, page);
        f.at(16), f[slot::asset] = f.run(vel_Script_library_page_get_asset, page);
        f.at(17), f.run(vel_Script_trace, "Book info: ", f[slot::title], f[slot::content]);
        if (f.at(18), !f.run(vel_Script_get, f.global(global::page_read)[b], current_page))
            f.at(19), f.run(vel_Script_save_system_read_page, b, current_page);
    }
    f.at(21), f[slot::unlocked_page] = unlocked;
}

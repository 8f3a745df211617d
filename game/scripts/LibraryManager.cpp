// library_manager: the three books (0 Lands, 1 Creatures, 2 Palaces) and the one being viewed.
#include "game_code.h"

// Keeps which book is being viewed in globals: choosing a book by number sets the current book and
// its number, then fits the page number to the new book, and the getters read those globals back.
// The three books come from ui_init, which has to run first. The page number here is separate from
// the current_page field inside each book.
VEL_SCRIPT(library_manager_choose_book_to_view) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    switch (n.Int32()) {
    case 0:
        f.at(2), f.global(global::g_library_manager_current_book) = f.global(global::g_library_manager_lands);
        break;
    case 1:
        f.at(5),
            f.global(global::g_library_manager_current_book) = f.global(global::g_library_manager_creatures);
        break;
    case 2:
        f.at(8),
            f.global(global::g_library_manager_current_book) = f.global(global::g_library_manager_palaces);
        break;
    default:
        f.at(11), f.call(fn::show_debug_message, "Warning: unknown book selected.");
    }
    f.at(13), f.global(global::g_library_manager_current_book_number) = n;
    f.at(14);
    vel::Value count =
        f.run(vel_Script_library_book_get_page_count, f.global(global::g_library_manager_current_book));
    // The page number carries over from the book viewed before, which may be longer: at page 9,
    // switching to a book of 4 pages gives 3.
    if (f.at(15), f.global(global::g_library_manager_current_page_number) >= count)
        f.at(16), f.global(global::g_library_manager_current_page_number) = count - 1;
    return f.at(17), f.ret(f.global(global::g_library_manager_current_book));
}

VEL_SCRIPT(library_manager_get_current_book) {
    vel::Frame f(__func__, self, other, result);
    return f.ret(f.global(global::g_library_manager_current_book));
}

VEL_SCRIPT(library_manager_get_current_book_number) {
    vel::Frame f(__func__, self, other, result);
    return f.ret(f.global(global::g_library_manager_current_book_number));
}

VEL_SCRIPT(library_manager_get_current_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = f.global(global::g_library_manager_current_book);
    vel::Value pages = book[1];
    // Indexes by the manager's own page number, so the result can differ from
    // library_book_get_current_page, which uses the book's field 2.
    return f.at(1), f.ret(pages[vel::Value(f.global(global::g_library_manager_current_page_number))]);
}

VEL_SCRIPT(library_manager_get_all_books) {
    vel::Frame f(__func__, self, other, result);
    // The order follows the book numbers taken by library_manager_choose_book_to_view, so
    // Creatures is at 1.
    return f.ret(f.run(vel_Script_pack, f.global(global::g_library_manager_lands),
                       f.global(global::g_library_manager_creatures),
                       f.global(global::g_library_manager_palaces)));
}

// Stores nothing (no part of the game calls it): whether the number is already the one given.
VEL_SCRIPT(library_manager_set_current_book_number) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    return f.ret(f.global(global::g_library_manager_current_book_number) == n);
}

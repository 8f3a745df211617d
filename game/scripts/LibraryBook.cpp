// library_book: a book of the in-game library. Fields: 0 name, 1 pages (array of library_page, a page's
// number is its index), 2 current_page (the page the reader has open).
#include "game_code.h"

// Builds a book as an array and works on it by field index: pages are appended to the array in
// field 1, and field 2 holds the index that the paging scripts move and
// library_book_get_current_page reads. Creation takes the class record and the prototype from
// globals that ui_init fills, so ui_init has to run before a book is made. Going left or right
// stops at the ends of the book, while setting the page stores the number as given.
VEL_SCRIPT(library_book_create) {
    vel::Frame f(__func__, self, other, result);
    vel::Value name = vel::Arg(argc, args, 0);
    vel::Value book;
    // This write makes the value an array, so it comes before the copy and the sets that fill row
    // 0.
    f.at(1), book(1, 0) = f.global(global::mt_library_book);
    f.at(2), f.call(fn::array_copy, book, 0, f.global(global::mq_library_book), 0, 3);
    f.at(3), f.call(fn::array_set, book, 0, name);
    // The prototype has undefined here; each book needs an array of its own before a page can be
    // appended.
    f.at(4), f.call(fn::array_set, book, 1, f.call(fn::array_create, 0));
    f.at(5), f.call(fn::array_set, book, 2, 0);
    return f.at(6), f.ret(book);
}

VEL_SCRIPT(library_book_add_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value title = vel::Arg(argc, args, 1);
    vel::Value text = vel::Arg(argc, args, 2);
    vel::Value asset_name = vel::Arg(argc, args, 3);
    vel::Value page = f.run(vel_Script_library_page_create, title, text, asset_name);
    f.at(1), f.run(vel_Script_library_book_add_full_page, book, page);
}

VEL_SCRIPT(library_book_add_full_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value page = vel::Arg(argc, args, 1);
    vel::Value pages = book[1];
    // The length is the first free index: a book with pages 0 and 1 gets the new one as page 2.
    // Nothing is stored back into the book, so this relies on array_set writing into the very
    // array the book holds.
    f.at(1), f.call(fn::array_set, pages, f.call(fn::array_length_1d, pages), page);
}

VEL_SCRIPT(library_book_get_page_count) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    return f.ret(f.call(fn::array_length_1d, book[1]));
}

// A page number outside the book gives its last page, with a warning.
VEL_SCRIPT(library_book_get_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value n = vel::Arg(argc, args, 1);
    vel::Value pages = book[1];
    f.at(1);
    vel::Value count = f.call(fn::array_length_1d, pages);
    // With 3 pages, 0 to 2 are valid; 3 and -1 both give page 2, so a negative number does not
    // give the first page.
    if (f.at(2), n >= count || n < 0) {
        f.at(3), f.run(vel_Script_trace, "src/library/Book:40:",
                       "Warning: trying to get a page that does not exist. Getting last page instead.");
        return f.at(4), f.ret(pages[count - 1]);
    }
    return f.at(6), f.ret(pages[n]);
}

VEL_SCRIPT(library_book_get_current_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value pages = book[1];
    return f.at(1), f.ret(pages[vel::Value(book[2])]);
}

VEL_SCRIPT(library_book_set_current_page) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value n = vel::Arg(argc, args, 1);
    // The number must be from 0 to the page count less 1, since it is both stored and used as the
    // index below.
    f.call(fn::array_set, book, 2, n);
    f.at(1);
    vel::Value pages = book[1];
    return f.at(2), f.ret(pages[n]);
}

VEL_SCRIPT(library_book_go_left) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    if (vel::Value(book[2]) > 0) f.at(1), f.call(fn::array_set, book, 2, vel::Value(book[2]) - 1);
}

VEL_SCRIPT(library_book_go_right) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value count = f.run(vel_Script_library_book_get_page_count, book);
    // With 5 pages the last move is from 3 to 4. In an empty book 0 < -1 fails, so the page stays
    // 0.
    if (f.at(1), vel::Value(book[2]) < count - 1)
        f.at(2), f.call(fn::array_set, book, 2, vel::Value(book[2]) + 1);
}

VEL_SCRIPT(library_book_get_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    return f.ret(book[0]);
}

// Stores nothing (no part of the game calls it): whether the name is already the one given.
VEL_SCRIPT(library_book_set_name) {
    vel::Frame f(__func__, self, other, result);
    vel::Value book = vel::Arg(argc, args, 0);
    vel::Value name = vel::Arg(argc, args, 1);
    return f.ret(vel::Value(book[0]) == name);
}

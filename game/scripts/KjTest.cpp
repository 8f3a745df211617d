// kjtest: the game's own test framework. It runs a list of test modules, each a two-element array (its
// name, the index of its run-tests script), counts the assertions each module makes, prints an error
// line for each one that fails and ends with a report on the debug console. A failed assertion never
// stops its module.
#include "game_code.h"

VEL_SCRIPT(kjtest_kjtest_run) {
    vel::Frame f(__func__, self, other, result);
    vel::Value modules = vel::Arg(argc, args, 0);
    f.call(fn::show_debug_message, "Running the test suite. A total of " +
                                       f.call(fn::string, f.call(fn::array_length_1d, modules)) +
                                       " test modules were passed to the suite.");
    f.at(1), f.call(fn::show_debug_message, "Modules being tested:");
    f.at(2);
    for (vel::Real i = 0; i < f.call(fn::array_length_1d, modules); i += 1) {
        vel::Value module = modules[i];
        f.at(3),
            f.call(fn::show_debug_message, f.call(fn::string, i + 1) + ". " + vel::StringPiece(module[0]));
    }
    f.at(5);
    vel::Value assertions = 0;
    f.at(6);
    vel::Value successes = 0;
    f.at(7);
    vel::Value errors = 0;
    f.at(8);
    vel::Value report = "";
    f.at(9);
    for (vel::Real i = 0; i < f.call(fn::array_length_1d, modules); i += 1) {
        vel::Value module = modules[i];
        f.at(11), f.global(global::g_kjtest_kjtest_test_count) = 0;
        f.at(12), f.global(global::g_kjtest_kjtest_successes) = 0;
        f.at(13), f.global(global::g_kjtest_kjtest_errors) = 0;
        f.at(14), f.global(global::g_kjtest_kjtest_current_module) = module;
        f.at(15), f.run_index(module[1], module);
        if (f.at(16), f.global(global::g_kjtest_kjtest_errors) > 0)
            f.at(17), report += "Module \"" + vel::StringPiece(module[0]) + "\" result: NOT PASSED\n";
        else
            f.at(19), report += "Module \"" + vel::StringPiece(module[0]) + "\" result: PASSED\n";
        f.at(20), assertions += f.global(global::g_kjtest_kjtest_test_count);
        f.at(21), successes += f.global(global::g_kjtest_kjtest_successes);
        f.at(22), errors += f.global(global::g_kjtest_kjtest_errors);
    }
    f.at(24), f.call(fn::show_debug_message, report);
    f.at(25), f.call(fn::show_debug_message, "Assertations: " + f.call(fn::string, assertions));
    f.at(26), f.call(fn::show_debug_message, "Successes: " + f.call(fn::string, successes));
    f.at(27), f.call(fn::show_debug_message, "Errors: " + f.call(fn::string, errors));
    f.at(28);
    vel::Value verdict;
    if (f.at(29), errors > 0) {
        if (f.at(30), errors == assertions)
            f.at(31), verdict = "BIG FAILURE.";
        else
            f.at(33), verdict = "SOME TESTS FAILURES.";
    } else {
        f.at(36), verdict = "ALL TESTS HAVE PASSED.";
    }
    f.at(38), f.call(fn::show_debug_message, "Results: " + verdict);
}

// The error line of a failed assertion; the test number is the module's count of assertions so far,
// the failing one included.
VEL_SCRIPT(kjtest_kjtest_throw_test_error) {
    vel::Frame f(__func__, self, other, result);
    vel::Value message = vel::Arg(argc, args, 0);
    vel::Value module = f.global(global::g_kjtest_kjtest_current_module);
    f.call(fn::show_debug_message,
           "ERROR at test number " + f.call(fn::string, f.global(global::g_kjtest_kjtest_test_count)) +
               " from module \"" + vel::StringPiece(module[0]) + "\": " + vel::StringPiece(message));
    f.at(1), ++f.global(global::g_kjtest_kjtest_errors);
}

VEL_SCRIPT(kjtest_assert_is_true) {
    vel::Frame f(__func__, self, other, result);
    vel::Value condition = vel::Arg(argc, args, 0);
    vel::Value context = vel::Arg(argc, args, 1);
    if (f.call(fn::is_undefined, context)) context = "Context: expression should be true.";
    f.at(1), ++f.global(global::g_kjtest_kjtest_test_count);
    if (f.at(2), condition)
        f.at(3), ++f.global(global::g_kjtest_kjtest_successes);
    else
        f.at(5), f.run(vel_Script_kjtest_kjtest_throw_test_error, context);
}

VEL_SCRIPT(kjtest_assert_is_false) {
    vel::Frame f(__func__, self, other, result);
    vel::Value condition = vel::Arg(argc, args, 0);
    vel::Value context = vel::Arg(argc, args, 1);
    if (f.call(fn::is_undefined, context)) context = "Context: expression should be false.";
    f.at(1), ++f.global(global::g_kjtest_kjtest_test_count);
    if (f.at(2), condition)
        f.at(3), f.run(vel_Script_kjtest_kjtest_throw_test_error, context);
    else
        f.at(5), ++f.global(global::g_kjtest_kjtest_successes);
}

// Two distinct arrays never compare equal (arrays compare by identity), so their contents are compared
// apart.
VEL_SCRIPT(kjtest_assert_equals) {
    vel::Frame f(__func__, self, other, result);
    vel::Value a = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    vel::Value context = vel::Arg(argc, args, 2);
    f.at(1), ++f.global(global::g_kjtest_kjtest_test_count);
    if (f.at(2), a == b) {
        f.at(3), ++f.global(global::g_kjtest_kjtest_successes);
        return;
    }
    if (f.at(6), f.call(fn::is_array, a) && f.call(fn::is_array, b) && f.call(fn::array_equals, a, b)) {
        f.at(7), ++f.global(global::g_kjtest_kjtest_successes);
        return;
    }
    if (f.at(10), f.call(fn::is_undefined, context))
        f.at(11), context = "Context: " + f.run(vel_Script_ui_Std_string, a) + " and " +
                            f.run(vel_Script_ui_Std_string, b) + " are not equal!";
    f.at(12), f.run(vel_Script_kjtest_kjtest_throw_test_error, context);
}

// Both bounds are inclusive; equal bounds, or a minimum above the maximum, fail with their own message
// whatever the context.
VEL_SCRIPT(kjtest_assert_is_between) {
    vel::Frame f(__func__, self, other, result);
    vel::Value value = vel::Arg(argc, args, 0);
    vel::Value minimum = vel::Arg(argc, args, 1);
    vel::Value maximum = vel::Arg(argc, args, 2);
    vel::Value context = vel::Arg(argc, args, 3);
    f.at(1), ++f.global(global::g_kjtest_kjtest_test_count);
    if (f.at(2), minimum == maximum) {
        f.at(3), f.run(vel_Script_kjtest_kjtest_throw_test_error,
                       "Context: minimum and maximum values are the same. Used \"equals\" instead.");
        return;
    }
    if (f.at(6), minimum > maximum) {
        f.at(7), f.run(vel_Script_kjtest_kjtest_throw_test_error,
                       "Context: minimum value is higher than the maximum value..");
        return;
    }
    if (f.at(10), value < minimum || value > maximum) {
        if (f.at(11), f.call(fn::is_undefined, context))
            f.at(12), context = "Context: value is NOT between " + f.run(vel_Script_ui_Std_string, minimum) +
                                " and " + f.run(vel_Script_ui_Std_string, maximum) + " inclusive.";
        f.at(13), f.run(vel_Script_kjtest_kjtest_throw_test_error, context);
        return;
    }
    f.at(16), ++f.global(global::g_kjtest_kjtest_successes);
}

// The run-tests script of an interface module that no module implements; `ui_init` looks it up by name.
VEL_SCRIPT(kjtest_itest_module_run_tests) {
    vel::Frame f(__func__, self, other, result);
}

// The workloads of workloads.lua as house-style compiled game code, timed in this process. Prints one
// line per workload, "<name> <seconds>", for run.sh to set beside Lua's.
#include "Code/GameCode.h"
#include "bench/compare/other_file.h"
#include "tests/support/FixtureGame.h"
#include "tests/support/VMAssembler.h"
#include "Code/VM_Exec.h"
#include "Script/Script_Main.h"
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace fixture_game;

// The script of each workload is above its function, line for line.

// var sum = 0;
// for (var i = 0; i < n; i += 1) {
//     if (i mod 3 == 0) sum += i * 2; else sum -= 1;
// }
// return sum;
VEL_SCRIPT(bench_arithmetic) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    vel::Real sum = 0;
    for (vel::Real i = 0; f.at(1), i < n; i += 1) {
        if (f.at(2), i % 3 == 0)
            sum += i * 2;
        else
            sum -= 1;
    }
    return f.at(4), f.ret(sum);
}

// var x = 1;
// for (var i = 0; i < n; i += 1) x = x * 1.0000001 + i mod 7;
// return x;
VEL_SCRIPT(bench_temporaries) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    vel::Real x = 1;
    for (vel::Real i = 0; f.at(1), i < n; i += 1)
        x = x * 1.0000001 + i % 7;
    return f.at(2), f.ret(x);
}

// var s = "";
// for (var i = 0; i < n; i += 1) s = s + "ab";
// return string_length(s);
VEL_SCRIPT(bench_string_build) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    vel::Value s = "";
    vel::Value piece = "ab";
    for (vel::Real i = 0; f.at(1), i < n; i += 1)
        s = s + piece;
    return f.at(2), f.ret(int(strlen(s.Text())));
}

// var a, sum = 0;
// for (var i = 0; i < n; i += 1) a[i] = i;
// for (var i = 0; i < n; i += 1) sum += a[i];
// return sum;
VEL_SCRIPT(bench_array) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    vel::Value a, sum = 0;
    for (vel::Real i = 0; f.at(1), i < n; i += 1)
        a[i] = i;
    for (vel::Real i = 0; f.at(2), i < n; i += 1)
        sum += a[i];
    return f.at(3), f.ret(sum);
}

// return argument0 + argument1;
VEL_SCRIPT(bench_add) {
    vel::Frame f(__func__, self, other, result);
    vel::Value a = vel::Arg(argc, args, 0);
    vel::Value b = vel::Arg(argc, args, 1);
    return f.ret(a + b);
}

// var sum = 0;
// for (var i = 0; i < n; i += 1) sum = bench_add(sum, i);
// return sum;
VEL_SCRIPT(bench_calls) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    vel::Value sum = 0;
    for (vel::Real i = 0; f.at(1), i < n; i += 1)
        sum = f.run(vel_Script_bench_add, sum, i);
    return f.at(2), f.ret(sum);
}

// var sum = 0;
// for (var i = 0; i < n; i += 1) sum = bench_add_elsewhere(sum, i);
// return sum;
VEL_SCRIPT(bench_calls_across) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    vel::Value sum = 0;
    for (vel::Real i = 0; f.at(1), i < n; i += 1)
        sum = f.run(vel_Script_bench_add_elsewhere, sum, i);
    return f.at(2), f.ret(sum);
}

// for (var i = 0; i < n; i += 1) self.hp += 1;
VEL_SCRIPT(bench_self_field) {
    vel::Frame f(__func__, self, other, result);
    vel::Value n = vel::Arg(argc, args, 0);
    for (vel::Real i = 0; f.at(0), i < n; i += 1)
        f[slot::hp] += 1;
    return f.ret(f[slot::hp]);
}

struct Workload {
    const char* name;
    vel::ScriptFunction script;
    double n;
};

// The arithmetic and calls workloads as bytecode for the interpreter: locals sum (100000) and i (100001),
// n is argument 0.
const char* const BytecodeArithmetic = R"(
    push.i 0
    conv.i.v
    pop.v.v local 100000
    push.i 0
    conv.i.v
    pop.v.v local 100001
top:
    push.l.v 100001
    push.v arg 0
    set.v.v lt
    bf done
    push.l.v 100001
    push.i 3
    mod.i.v
    push.i 0
    set.i.v eq
    bf other
    push.l.v 100000
    push.l.v 100001
    push.i 2
    mul.i.v
    add.v.v
    pop.v.v local 100000
    b next
other:
    push.l.v 100000
    push.i 1
    sub.i.v
    pop.v.v local 100000
next:
    push.l.v 100001
    push.i 1
    add.i.v
    pop.v.v local 100001
    b top
done:
    push.l.v 100000
    ret.v
)";

const char* const BytecodeAdd = "push.v arg 0\npush.v arg 1\nadd.v.v\nret.v\n";

std::string BytecodeCalls(int32_t script) {
    return R"(
    push.i 0
    conv.i.v
    pop.v.v local 100000
    push.i 0
    conv.i.v
    pop.v.v local 100001
top:
    push.l.v 100001
    push.v arg 0
    set.v.v lt
    bf done
    push.l.v 100001
    push.l.v 100000
    call.i script:)" +
           std::to_string(script) + R"( 2
    pop.v.v local 100000
    push.l.v 100001
    push.i 1
    add.i.v
    pop.v.v local 100001
    b top
done:
    push.l.v 100000
    ret.v
)";
}

double RunBytecode(VMTestProgram& program, double n) {
    ScriptValue argument, result;
    ValueSetReal(&argument, n);
    ValueSetUndefined(&result);
    program.Run(&result, nullptr, nullptr, 1, &argument);
    double answer = result.real;
    ValueFree(&result);
    return answer;
}

} // namespace

// With a name, only that workload runs, and with a count after it that many times (for a profiler).
int main(int argc, char** argv) {
    FixtureGame game;
    if (!game.Load()) {
        fprintf(stderr, "%s\n", game.bindingMessage.c_str());
        return 1;
    }
    CInstance* self = game.Place(obj::fx_other);
    vel::Self(self, slot::hp) = 0;
    const Workload workloads[] = {
        {"arithmetic", vel_Script_bench_arithmetic, 1e7},
        {"temporaries", vel_Script_bench_temporaries, 1e7},
        {"string_build", vel_Script_bench_string_build, 1e5},
        {"array", vel_Script_bench_array, 1e6},
        {"calls", vel_Script_bench_calls, 1e6},
        {"calls_across", vel_Script_bench_calls_across, 1e6},
        {"self_field", vel_Script_bench_self_field, 1e7},
    };
    VMTestProgram add(BytecodeAdd, "bench_vm_add");
    Script_Scripts[script::fx_visit]->bytecode = &add.record;
    VMTestProgram arithmetic(BytecodeArithmetic, "bench_vm_arithmetic");
    VMTestProgram calls(BytecodeCalls(script::fx_visit), "bench_vm_calls");
    arithmetic.record.localsCount = calls.record.localsCount = 2; // sum and i
    struct BytecodeWorkload {
        const char* name;
        VMTestProgram* program;
        double n;
    } bytecode[] = {{"vm_arithmetic", &arithmetic, 1e7}, {"vm_calls", &calls, 1e6}};
    for (const BytecodeWorkload& workload : bytecode) {
        if (argc > 1 && strcmp(argv[1], workload.name) != 0) continue;
        int warmUps = argc > 2 ? atoi(argv[2]) : 1;
        for (int i = 0; i < warmUps; i++)
            RunBytecode(*workload.program, workload.n);
        std::clock_t start = std::clock();
        double answer = RunBytecode(*workload.program, workload.n);
        double took = double(std::clock() - start) / CLOCKS_PER_SEC;
        printf("%s %.6f %.17g\n", workload.name, took, answer);
    }
    Script_Scripts[script::fx_visit]->bytecode = nullptr;
    for (const Workload& workload : workloads) {
        if (argc > 1 && strcmp(argv[1], workload.name) != 0) continue;
        int warmUps = argc > 2 ? atoi(argv[2]) : 1;
        for (int i = 0; i < warmUps; i++)
            vel::Run(self, nullptr, workload.script, workload.n); // as workloads.lua does
        // Processor time, as Lua's os.clock measures it: other work on a shared machine does not count.
        std::clock_t start = std::clock();
        vel::Value answer = vel::Run(self, nullptr, workload.script, workload.n);
        double took = double(std::clock() - start) / CLOCKS_PER_SEC;
        printf("%s %.6f %.17g\n", workload.name, took, answer.Real());
    }
    return 0;
}

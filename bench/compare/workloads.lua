-- The workloads of workloads.cpp as plain Lua 5.4, timed in this process. Prints one line per
-- workload, "<name> <seconds> <answer>", for run.sh to set beside the compiled code's.

local function arithmetic(n)
  local sum = 0
  for i = 0, n - 1 do
    if i % 3 == 0 then sum = sum + i * 2 else sum = sum - 1 end
  end
  return sum
end

local function temporaries(n)
  local x = 1
  for i = 0, n - 1 do x = x * 1.0000001 + i % 7 end
  return x
end

local function string_build(n)
  local s = ""
  for _ = 1, n do s = s .. "ab" end
  return #s
end

local function array(n)
  local a, sum = {}, 0
  for i = 0, n - 1 do a[i] = i end
  for i = 0, n - 1 do sum = sum + a[i] end
  return sum
end

local function add(a, b) return a + b end

local function calls(n)
  local sum = 0
  for i = 0, n - 1 do sum = add(sum, i) end
  return sum
end

-- The callee lives in another file, reached through its module as the game's scripts reach each other.
local elsewhere = dofile((arg and arg[0] and arg[0]:match("^(.*)/") or ".") .. "/other_file.lua")
local function calls_across(n)
  local sum = 0
  for i = 0, n - 1 do sum = elsewhere.add(sum, i) end
  return sum
end

local self = { hp = 0 }
local function self_field(n)
  for _ = 1, n do self.hp = self.hp + 1 end
  return self.hp
end

local workloads = {
  { "arithmetic", arithmetic, 10000000 }, { "temporaries", temporaries, 10000000 },
  { "string_build", string_build, 100000 },
  { "array", array, 1000000 }, { "calls", calls, 1000000 },
  { "calls_across", calls_across, 1000000 }, { "self_field", self_field, 10000000 },
  -- the interpreter's bytecode runs these two again
  { "vm_arithmetic", arithmetic, 10000000 }, { "vm_calls", calls, 1000000 },
}
for _, w in ipairs(workloads) do
  w[2](w[3]) -- warm-up, as workloads.cpp does
  collectgarbage()
  local start = os.clock()
  local answer = w[2](w[3])
  print(string.format("%s %.6f %.17g", w[1], os.clock() - start, answer))
end

-- The function the cross-file calls workload calls, in a module of its own as in other_file.cpp.
local M = {}
function M.add(a, b) return a + b end
return M

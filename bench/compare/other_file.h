/*
 * Declares the script that the cross-file calls workload runs.
 */
#pragma once
#include "Code/GameCode.h"

VEL_SCRIPT_ENTRY(bench_add_elsewhere);

// System builtins that report on the runtime: `gc` and `memavail`.
#pragma once

// Registers `gc` and `memavail` (start-up calls it right after core_register).
void system_register();

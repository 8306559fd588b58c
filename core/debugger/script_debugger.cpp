/*
 * Gives each thread its own break language and stepping counters.
 */
#include "core/debugger/script_debugger.h"

thread_local ScriptLanguage *ScriptDebugger::break_lang = nullptr;
thread_local int ScriptDebugger::lines_left = -1;
thread_local int ScriptDebugger::depth = -1;

#include "core/debugger/script_debugger.h"

thread_local ScriptLanguage *ScriptDebugger::break_lang = nullptr;

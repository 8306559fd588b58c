/*
 * Defines the shared debugger pointers, both null until they are set.
 */
#include "core/debugger/engine_debugger.h"

EngineDebugger *EngineDebugger::singleton = nullptr;
ScriptDebugger *EngineDebugger::script_debugger = nullptr;

EngineDebugger::~EngineDebugger() {
}

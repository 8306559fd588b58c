#include "core/string/translation_server.h"

#include "core/errors/error_macros.h"

StringName TranslationServer::translate(const StringName &p_message, const StringName &p_context) const {
	UNUSED(p_context);
	// No catalogue is loaded at this layer: nothing matches.
	return p_message;
}

StringName TranslationServer::tool_translate(const StringName &p_message, const StringName &p_context) const {
	UNUSED(p_context);
	return p_message;
}

TranslationServer::TranslationServer() {
	FAIL_IF_MSG(singleton != nullptr, "TranslationServer singleton already exists.");
	singleton = this;
}

TranslationServer::~TranslationServer() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

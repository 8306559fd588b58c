#pragma once

// TranslationServer: turns messages into the current locale's text. One object exists while the
// engine runs (made at start-up, reached through TranslationServer::get_singleton(), null before
// and after). It has a main translation domain for the project's texts and a second (tool)
// domain for the engine's own texts. This is its base: no catalogue is loaded at this layer
// yet, so every lookup answers the message itself; locales, domains and catalogues grow on it.
// Lookups may come from any thread; the server is made and destroyed on the main thread.

#include "core/string/string_name.h"

class TranslationServer {
	static inline TranslationServer *singleton = nullptr;

	bool enabled = true;

public:
	/// The translation server, or null before it is created and after it is destroyed.
	static TranslationServer *get_singleton() { return singleton; }

	/// The translation of the message (in the given context) in the main domain for the current
	/// locale, trying the fallback locale next; the message itself when translation is
	/// disabled or nothing matches.
	StringName translate(const StringName &p_message, const StringName &p_context = StringName()) const;
	/// The same lookup in the tool domain.
	StringName tool_translate(const StringName &p_message, const StringName &p_context = StringName()) const;

	/// When disabled, every lookup answers the message itself.
	void set_enabled(bool p_enabled) { enabled = p_enabled; }
	bool is_enabled() const { return enabled; }

	TranslationServer();
	~TranslationServer();

	TranslationServer(const TranslationServer &) = delete;
	TranslationServer &operator=(const TranslationServer &) = delete;
};

#include "core/string/translation_server.h"

#include "tests/test_printers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

TEST(TranslationServer, SingletonLivesWithTheObject) {
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
	{
		TranslationServer server;
		EXPECT_EQ(TranslationServer::get_singleton(), &server);

		ErrorCapture ec;
		TranslationServer second; // Reported; the first stays the singleton.
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().message, "TranslationServer singleton already exists.");
		EXPECT_EQ(TranslationServer::get_singleton(), &server);
	}
	EXPECT_EQ(TranslationServer::get_singleton(), nullptr);
}

TEST(TranslationServer, UnmatchedMessagesAnswerThemselves) {
	TranslationServer server;
	const StringName message("Open File");
	for (bool enabled : { true, false }) {
		server.set_enabled(enabled);
		EXPECT_EQ(server.translate(message), message);
		EXPECT_EQ(server.translate(message, StringName("menu")), message);
		EXPECT_EQ(server.tool_translate(message, StringName("menu")), message);
		EXPECT_TRUE(server.translate(StringName()).is_empty());
	}
}

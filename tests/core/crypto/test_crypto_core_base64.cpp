/*
 * Checks Base64 text against fixed pairs, including padding, the + and / digits, and null input,
 * which gives an empty string whatever length is passed.
 */
#include "core/crypto/crypto_core.h"

#include "core/string/ustring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(CryptoCore, Base64TextPadsToWholeGroups) {
	const struct {
		const char *bytes;
		const char *text;
	} cases[] = {
		{ "", "" },
		{ "f", "Zg==" },
		{ "fo", "Zm8=" },
		{ "foo", "Zm9v" },
		{ "foob", "Zm9vYg==" },
		{ "\x01\x02\x03", "AQID" },
		{ "\xfb\xff", "+/8=" },
	};
	for (const auto &c : cases) {
		// strlen gives the byte count only because no row holds a zero byte.
		const String encoded = CryptoCore::b64_encode_str(reinterpret_cast<const uint8_t *>(c.bytes), strlen(c.bytes));
		EXPECT_EQ(std::string(encoded.utf8().get_data()), c.text);
	}
	EXPECT_TRUE(CryptoCore::b64_encode_str(nullptr, 0).is_empty());
	EXPECT_TRUE(CryptoCore::b64_encode_str(nullptr, 3).is_empty());
}

// Parses arbitrary UTF-8 text as an IP address and checks the promises every reader of the
// result relies on: nothing is written past the sixteen bytes (the sanitizers watch), text
// with a colon always gives an address, a valid address prints a text that parses back to the
// same bytes, and the raw-byte and four-number forms round-trip.

#include "core/io/ip_address.h"
#include "core/string/ustring.h"
#include "fuzz/fuzz_engine.h"
#include "fuzz/fuzz_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool p_condition) {
	if (!p_condition) {
		abort();
	}
}

void check_reparses(const IPAddress &p_ip) {
	const String text = p_ip;
	check(!text.is_empty());
	check(p_ip.is_ipv4() == (text.find_char(':') == -1));
	const IPAddress reparsed(text);
	check(reparsed == p_ip);
	check(memcmp(reparsed.get_ipv6(), p_ip.get_ipv6(), 16) == 0);
	check(String(reparsed) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	if (p_size > 4096) {
		return 0;
	}
	const String text = String::utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	const IPAddress ip(text);

	check(ip.is_wildcard() == (text == "*"));
	if (ip.is_wildcard()) {
		check(!ip.is_valid());
		check(String(ip) == "*");
		return 0;
	}
	if (text.find_char(':') != -1) {
		check(ip.is_valid());
	}
	if (!ip.is_valid()) {
		check(String(ip).is_empty());
		check(!(ip == ip));
		return 0;
	}
	check(ip == ip);
	check_reparses(ip);

	IPAddress copied;
	copied.set_ipv6(ip.get_ipv6());
	check(copied == ip);

	// The same bytes again, read as the raw material of the other constructors.
	FuzzReader reader{ p_data, p_size };
	uint32_t words[4];
	uint8_t raw[16];
	for (int i = 0; i < 4; i++) {
		words[i] = 0;
		for (int b = 0; b < 4; b++) {
			raw[i * 4 + b] = reader.next();
			words[i] = (words[i] << 8) | raw[i * 4 + b];
		}
	}
	const IPAddress from_words(words[0], words[1], words[2], words[3], true);
	check(memcmp(from_words.get_ipv6(), raw, 16) == 0);
	check_reparses(from_words);

	const IPAddress from_octets(words[0], words[1], words[2], words[3], false);
	check(from_octets.is_ipv4());
	for (int i = 0; i < 4; i++) {
		check(from_octets.get_ipv4()[i] == raw[i * 4 + 3]);
	}
	check_reparses(from_octets);
	return 0;
}

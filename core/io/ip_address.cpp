/*
 * Converts an address between text and the one 16-byte field that holds both families. The text
 * constructor clears first, then picks a reader by looking for a colon or three dots. The IPv6
 * reader lists where the groups start before it writes, because the length of "::" depends on how
 * many groups the whole text holds. The raw setters and the numeric constructor also clear first,
 * so no flag or byte of an earlier value survives.
 */
#include "core/io/ip_address.h"

#include "core/errors/error_macros.h"
#include "core/string/char_utils.h"
#include "core/string/ustring.h"
#include "core/templates/local_vector.h"

#include <cstring>

namespace {

constexpr int GROUP_COUNT = 8;
// A "::" in the list of parts; every other part is the text position where a group starts.
constexpr int ZERO_RUN_MARKER = -1;

} // namespace

IPAddress::IPAddress(const String &p_string) {
	clear();
	if (p_string == "*") {
		wildcard = true;
	} else if (p_string.find_char(':') != -1) {
		// Text with a colon always gives an address; the parse reports what it could not read.
		_parse_ipv6(p_string);
		valid = true;
	} else if (p_string.get_slice_count(".") == 4) {
		field8[10] = 0xff;
		field8[11] = 0xff;
		_parse_ipv4(p_string, 0, &field8[12]);
		valid = true;
	} else {
		PRINT_ERROR("Invalid IP address.");
	}
}

IPAddress::IPAddress(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool p_is_v6) {
	clear();
	valid = true;
	if (p_is_v6) {
		const uint32_t words[4] = { p_a, p_b, p_c, p_d };
		for (int i = 0; i < 4; i++) {
			field8[i * 4 + 0] = uint8_t(words[i] >> 24);
			field8[i * 4 + 1] = uint8_t(words[i] >> 16);
			field8[i * 4 + 2] = uint8_t(words[i] >> 8);
			field8[i * 4 + 3] = uint8_t(words[i]);
		}
	} else {
		field8[10] = 0xff;
		field8[11] = 0xff;
		field8[12] = uint8_t(p_a);
		field8[13] = uint8_t(p_b);
		field8[14] = uint8_t(p_c);
		field8[15] = uint8_t(p_d);
	}
}

void IPAddress::clear() {
	memset(field8, 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

bool IPAddress::is_ipv4() const {
	for (int i = 0; i < 10; i++) {
		if (field8[i] != 0) {
			return false;
		}
	}
	return field8[10] == 0xff && field8[11] == 0xff;
}

const uint8_t *IPAddress::get_ipv4() const {
	FAIL_IF_V_MSG(!is_ipv4(), &(field8[12]), "IPv4 requested, but current IP is IPv6.");
	return &(field8[12]);
}

void IPAddress::set_ipv4(const uint8_t *p_ip) {
	clear();
	valid = true;
	field8[10] = 0xff;
	field8[11] = 0xff;
	memcpy(&field8[12], p_ip, 4);
}

void IPAddress::set_ipv6(const uint8_t *p_buf) {
	clear();
	valid = true;
	memcpy(field8, p_buf, 16);
}

IPAddress::operator String() const {
	if (wildcard) {
		return "*";
	}
	if (!valid) {
		return String();
	}
	String text;
	if (is_ipv4()) {
		for (int i = 12; i < 16; i++) {
			if (i > 12) {
				text += ".";
			}
			text += itos(field8[i]);
		}
		return text;
	}
	for (int i = 0; i < GROUP_COUNT; i++) {
		if (i > 0) {
			text += ":";
		}
		// Bytes 0x0d and 0xb8 join to 0xdb8 and print as "db8", without leading zeros.
		text += String::num_int64((field8[i * 2] << 8) | field8[i * 2 + 1], 16);
	}
	return text;
}

bool IPAddress::operator==(const IPAddress &p_ip) const {
	if (p_ip.valid != valid || !valid) {
		return false;
	}
	return memcmp(field8, p_ip.field8, sizeof(field8)) == 0;
}

void IPAddress::_parse_ipv6(const String &p_string) {
	const int length = p_string.length();
	if (length == 0) {
		return;
	}

	// Parts are found in a first pass and written in a second. For "2001:db8::1" the list is 0, 5,
	// marker, 10, with three hexadecimal groups counted.
	LocalVector<int> parts;
	int hex_groups = 0;
	bool group_open = false;
	bool has_ipv4_tail = false;
	for (int i = 0; i < length; i++) {
		const char32_t c = p_string[i];
		if (c == ':') {
			if (i == 0) {
				// A leading colon adds no marker. Without this skip "::1" would list two zero
				// runs: the first would fill seven groups, the second the eighth, and the 1 would
				// have no place left.
				continue;
			}
			if (!group_open) {
				parts.push_back(ZERO_RUN_MARKER);
			}
			group_open = false;
		} else if (c == '.') {
			// The group stays open across dots, so a dotted tail is one part that starts at its
			// first digit.
			has_ipv4_tail = true;
		} else if (is_hex_digit(c)) {
			if (!group_open) {
				parts.push_back(i);
				hex_groups++;
				group_open = true;
			}
		} else {
			PRINT_ERROR("Invalid character in IPv6 address: " + p_string + ".");
			return;
		}
	}

	// The dotted tail fills two groups; "::" stands for whatever the text leaves unfilled.
	const int filled = hex_groups + (has_ipv4_tail ? 1 : 0);
	const int zero_run = filled < GROUP_COUNT ? GROUP_COUNT - filled : 0;

	// Text with too many groups or several "::" runs is read as far as the sixteen bytes go.
	int group = 0;
	for (uint32_t p = 0; p < parts.size(); p++) {
		if (parts[p] == ZERO_RUN_MARKER) {
			for (int z = 0; z < zero_run && group < GROUP_COUNT; z++, group++) {
				field8[group * 2] = 0;
				field8[group * 2 + 1] = 0;
			}
		} else if (has_ipv4_tail && p == parts.size() - 1) {
			// The tail needs two free groups; with fewer it would write past the field.
			if (group <= GROUP_COUNT - 2) {
				_parse_ipv4(p_string, parts[p], &field8[group * 2]);
			}
			group += 2;
		} else {
			if (group < GROUP_COUNT) {
				_parse_hex(p_string, parts[p], &field8[group * 2]);
			}
			group++;
		}
	}
}

void IPAddress::_parse_ipv4(const String &p_string, int p_start, uint8_t *p_ret) {
	const String ip = p_start == 0 ? p_string : p_string.substr(p_start);
	const int slices = ip.get_slice_count(".");
	FAIL_IF_MSG(slices != 4, "Invalid IP address string: " + ip + ".");
	for (int i = 0; i < 4; i++) {
		// No range check: the low byte of the field's value is kept ("256" stores 0).
		p_ret[i] = uint8_t(ip.get_slicec('.', i).to_int());
	}
}

void IPAddress::_parse_hex(const String &p_string, int p_start, uint8_t *p_dst) {
	const int length = p_string.length();
	uint32_t value = 0;
	int digits = 0;
	for (int i = p_start; i < length && digits < 4; i++) {
		const char32_t c = p_string[i];
		if (c == ':') {
			break;
		}
		const int digit = hex_digit_value(c);
		if (digit < 0) {
			PRINT_ERROR("Invalid character in IPv6 address: " + p_string + ".");
			return;
		}
		value = (value << 4) | uint32_t(digit);
		digits++;
	}
	p_dst[0] = uint8_t(value >> 8);
	p_dst[1] = uint8_t(value);
}

/*
 * Builds IPAddress values from text, from four numbers and from raw bytes, then compares the
 * flags, the sixteen stored bytes and the printed form with literals. An IPv4 address is held as
 * an IPv6 one with the mapped prefix, so the tests look at the same value both through the IPv4
 * side and through all sixteen bytes. Most tests walk a table of cases and name the current row
 * with a trace. Where reports matter, an ErrorCapture is created before the call that may raise
 * one.
 */
#include "core/io/ip_address.h"

#include "core/string/ustring.h"
#include "core/variant/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

std::string ip_text(const IPAddress &p_ip) {
	return std::string(String(p_ip).utf8().get_data());
}

// Copies the bytes out of the address, so that a comparison looks at their contents and not at the
// pointer get_ipv6() returns.
std::array<uint8_t, 16> ip_bytes(const IPAddress &p_ip) {
	std::array<uint8_t, 16> bytes;
	for (int i = 0; i < 16; i++) {
		bytes[i] = p_ip.get_ipv6()[i];
	}
	return bytes;
}

const std::array<uint8_t, 16> ZERO_BYTES = {};

// Gives the stored form of an IPv4 address: ten zero bytes, two 0xff bytes, then the octets.
// mapped(10, 0, 0, 1) ends in ff ff 0a 00 00 01.
std::array<uint8_t, 16> mapped(uint8_t p_a, uint8_t p_b, uint8_t p_c, uint8_t p_d) {
	return { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, p_a, p_b, p_c, p_d };
}

struct ParseCase {
	const char *text;
	// The three flags are listed separately because one does not follow from another: "*" is a
	// wildcard but not valid, and "::" is valid but not IPv4.
	bool valid;
	bool wildcard;
	bool ipv4;
	const char *printed;
	const char *report; // The error text of the one expected report, or null for none.
	// Stays empty for reports that carry only an error text; the "::1.2.3" row sets it.
	const char *message = "";
};

const ParseCase parse_cases[] = {
	{ "*", false, true, false, "*", nullptr },
	{ "10.0.0.1", true, false, true, "10.0.0.1", nullptr },
	{ "::ffff:10.0.0.1", true, false, true, "10.0.0.1", nullptr },
	{ "::", true, false, false, "0:0:0:0:0:0:0:0", nullptr },
	{ "::1", true, false, false, "0:0:0:0:0:0:0:1", nullptr },
	{ "1::", true, false, false, "1:0:0:0:0:0:0:0", nullptr },
	{ "2001:db8::1", true, false, false, "2001:db8:0:0:0:0:0:1", nullptr },
	{ "1:2:3:4:5:6:7:8", true, false, false, "1:2:3:4:5:6:7:8", nullptr },
	{ "FE80::A", true, false, false, "fe80:0:0:0:0:0:0:a", nullptr },
	{ "fe80::a", true, false, false, "fe80:0:0:0:0:0:0:a", nullptr },
	// The fifth digit of a group is ignored.
	{ "12345::", true, false, false, "1234:0:0:0:0:0:0:0", nullptr },
	{ "1:2:3:4:5:6:1.2.3.4", true, false, false, "1:2:3:4:5:6:102:304", nullptr },
	{ "::1.2.3.4", true, false, false, "0:0:0:0:0:0:102:304", nullptr },
	// Dotted fields keep the low byte of their value, without a report.
	{ "300.1.2.3", true, false, true, "44.1.2.3", nullptr },
	{ "256.a.-1.7x", true, false, true, "0.0.255.7", nullptr },
	// A bad character in the first pass leaves a valid all-zero address.
	{ "fe80::1%en0", true, false, false, "0:0:0:0:0:0:0:0", "Invalid character in IPv6 address: fe80::1%en0." },
	{ "::g", true, false, false, "0:0:0:0:0:0:0:0", "Invalid character in IPv6 address: ::g." },
	// A bad character met by the group reader skips that group only.
	{ "1.2:3::", true, false, false, "0:3:0:0:0:0:0:0", "Invalid character in IPv6 address: 1.2:3::." },
	{ "::1.2.3", true, false, false, "0:0:0:0:0:0:0:0", "Condition \"slices != 4\" is true.", "Invalid IP address string: 1.2.3." },
	{ "1.2.3", false, false, false, "", "Invalid IP address." },
	{ "1.2.3.4.5", false, false, false, "", "Invalid IP address." },
	{ "localhost", false, false, false, "", "Invalid IP address." },
	{ "", false, false, false, "", "Invalid IP address." },
};

} // namespace

TEST(IPAddress, ParsesTextForms) {
	for (const ParseCase &c : parse_cases) {
		SCOPED_TRACE(c.text);
		// Must exist before the address is built, since the constructor itself raises the report.
		ErrorCapture ec;
		const IPAddress ip{ String(c.text) };
		EXPECT_EQ(ip.is_valid(), c.valid);
		EXPECT_EQ(ip.is_wildcard(), c.wildcard);
		EXPECT_EQ(ip.is_ipv4(), c.ipv4);
		EXPECT_EQ(ip_text(ip), c.printed);
		if (c.report == nullptr) {
			EXPECT_TRUE(ec.empty());
		} else {
			// Has to stop here on a wrong count, because last() below needs a captured report.
			ASSERT_EQ(ec.count(), 1u);
			EXPECT_EQ(ec.last().error, c.report);
			EXPECT_EQ(ec.last().message, c.message);
		}
	}
}

TEST(IPAddress, StoresOctetsInTheLastFourBytes) {
	const IPAddress dotted{ String("10.0.0.1") };
	EXPECT_EQ(ip_bytes(dotted), mapped(10, 0, 0, 1));

	// Bytes 10 and 11 hold the group 6 here, not ff ff, so the dotted tail is stored without
	// making this an IPv4 address.
	const IPAddress tail{ String("1:2:3:4:5:6:1.2.3.4") };
	const std::array<uint8_t, 16> expected = { 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 1, 2, 3, 4 };
	EXPECT_EQ(ip_bytes(tail), expected);

	const IPAddress wildcard{ String("*") };
	EXPECT_EQ(ip_bytes(wildcard), ZERO_BYTES);
}

// Groups past the eighth are dropped. A dotted tail needs two free groups: after seven groups only
// one is left, so the tail is not stored and the last group stays 0. These texts still give a
// valid address.
TEST(IPAddress, OverlongTextStaysWithinSixteenBytes) {
	struct Case {
		const char *text;
		const char *printed;
	};
	const Case cases[] = {
		{ "1:2:3:4:5:6:7:8:9:a", "1:2:3:4:5:6:7:8" },
		{ "1:2:3:4:5:6:7:1.2.3.4", "1:2:3:4:5:6:7:0" },
		{ "1:2:3:4:5:6:7:8:1.2.3.4", "1:2:3:4:5:6:7:8" },
		{ "1::2::3", "1:0:0:0:0:0:2:0" },
		{ ":::", "0:0:0:0:0:0:0:0" },
		{ "::::::::::::::::::ffff", "0:0:0:0:0:0:0:0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const IPAddress ip{ String(c.text) };
		EXPECT_TRUE(ip.is_valid());
		EXPECT_EQ(ip_text(ip), c.printed);
	}
}

// An address that is not valid equals nothing, not even itself. "::" and IPAddress() both hold
// sixteen zero bytes, so only the valid flag tells them apart.
TEST(IPAddress, EqualityNeedsBothValidAndTheSameBytes) {
	struct Case {
		IPAddress a;
		IPAddress b;
		bool equal;
	};
	const Case cases[] = {
		{ IPAddress(String("10.0.0.1")), IPAddress(String("::ffff:10.0.0.1")), true },
		{ IPAddress(String("FE80::A")), IPAddress(String("fe80::a")), true },
		{ IPAddress(String("::1")), IPAddress(0, 0, 0, 1, true), true },
		{ IPAddress(String("127.0.0.1")), IPAddress(127, 0, 0, 1), true },
		{ IPAddress(String("10.0.0.1")), IPAddress(String("10.0.0.2")), false },
		{ IPAddress(String("::")), IPAddress(), false },
		{ IPAddress(String("*")), IPAddress(String("*")), false },
		{ IPAddress(), IPAddress(), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(ip_text(c.a) + " vs " + ip_text(c.b));
		EXPECT_EQ(c.a == c.b, c.equal);
		EXPECT_EQ(c.b == c.a, c.equal);
	}
	const IPAddress wildcard{ String("*") };
	// The same object stands on both sides, which rules out a shortcut that answers true for equal
	// addresses in memory.
	EXPECT_FALSE(wildcard == wildcard);
	const IPAddress loopback{ String("::1") };
	EXPECT_TRUE(loopback == loopback);
}

// Without v6 each number gives one octet, its low byte: 0x10a gives 10, 0xfff gives 255 and
// 0xffffff03 gives 3. With v6 each number is a 32-bit word stored high byte first, so 0x20010db8
// prints as 2001:db8.
TEST(IPAddress, BuildsFromFourNumbers) {
	struct Case {
		uint32_t a, b, c, d;
		bool v6;
		const char *printed;
	};
	const Case cases[] = {
		{ 127, 0, 0, 1, false, "127.0.0.1" },
		{ 0x10a, 0xfff, 2, 0xffffff03, false, "10.255.2.3" },
		{ 0, 0, 0, 1, true, "0:0:0:0:0:0:0:1" },
		{ 0x20010db8, 0, 0, 1, true, "2001:db8:0:0:0:0:0:1" },
		{ 0xfe800000, 0, 0x1234abcd, 0xffffffff, true, "fe80:0:0:0:1234:abcd:ffff:ffff" },
		// The mapped prefix written as words is an IPv4 address in every respect.
		{ 0, 0, 0xffff, 0x01020304, true, "1.2.3.4" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.printed);
		const IPAddress ip(c.a, c.b, c.c, c.d, c.v6);
		EXPECT_TRUE(ip.is_valid());
		EXPECT_FALSE(ip.is_wildcard());
		EXPECT_EQ(ip_text(ip), c.printed);
		EXPECT_TRUE(IPAddress(String(c.printed)) == ip);
	}
}

TEST(IPAddress, RawBytesRoundTrip) {
	const uint8_t raw[16] = { 0x20, 0x01, 0x0d, 0xb8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
	// Starting from a wildcard shows that set_ipv6() both sets the valid flag and drops the
	// wildcard flag.
	IPAddress ip{ String("*") };
	ip.set_ipv6(raw);
	EXPECT_TRUE(ip.is_valid());
	EXPECT_FALSE(ip.is_wildcard());
	EXPECT_EQ(memcmp(ip.get_ipv6(), raw, 16), 0);
	EXPECT_EQ(ip_text(ip), "2001:db8:102:304:506:708:90a:b0c");

	const std::array<uint8_t, 16> mapped_raw = mapped(1, 2, 3, 4);
	ip.set_ipv6(mapped_raw.data());
	EXPECT_TRUE(ip.is_ipv4());
	EXPECT_EQ(ip_text(ip), "1.2.3.4");

	const uint8_t octets[4] = { 192, 168, 1, 10 };
	// Starts as IPv6 so that leftover leading bytes would show if set_ipv4() wrote the octets
	// without the mapped prefix.
	IPAddress v4{ String("2001:db8::1") };
	v4.set_ipv4(octets);
	EXPECT_TRUE(v4.is_valid());
	EXPECT_EQ(ip_bytes(v4), mapped(192, 168, 1, 10));
	EXPECT_EQ(ip_text(v4), "192.168.1.10");
	EXPECT_EQ(memcmp(v4.get_ipv4(), octets, 4), 0);
}

TEST(IPAddress, Ipv4OfAnIpv6AddressReportsButAnswersTheLastBytes) {
	const IPAddress ip{ String("2001:db8::a0b:c0d") };
	ErrorCapture ec;
	const uint8_t *octets = ip.get_ipv4();
	ASSERT_EQ(ec.count(), 1u);
	EXPECT_EQ(ec.last().function, "get_ipv4");
	EXPECT_EQ(ec.last().error, "Condition \"!is_ipv4()\" is true. Returning: &(field8[12])");
	EXPECT_EQ(ec.last().message, "IPv4 requested, but current IP is IPv6.");
	// The result points into the address itself, at byte 12, and is no copy, so it must not be
	// used after ip is gone. The groups a0b:c0d are the bytes 0a 0b 0c 0d.
	EXPECT_EQ(octets, ip.get_ipv6() + 12);
	EXPECT_EQ(octets[0], 0x0a);
	EXPECT_EQ(octets[3], 0x0d);
}

TEST(IPAddress, ClearReturnsToTheEmptyState) {
	const IPAddress samples[] = { IPAddress(String("10.0.0.1")), IPAddress(String("*")), IPAddress(1, 2, 3, 4, true) };
	// Each sample is copied into ip, so clear() works on the copy. The samples start as IPv4,
	// wildcard and IPv6, so each kind of state has to be wiped.
	for (IPAddress ip : samples) {
		ip.clear();
		EXPECT_FALSE(ip.is_valid());
		EXPECT_FALSE(ip.is_wildcard());
		EXPECT_FALSE(ip.is_ipv4());
		EXPECT_EQ(ip_bytes(ip), ZERO_BYTES);
		EXPECT_EQ(ip_text(ip), "");
	}
	const IPAddress fresh;
	EXPECT_FALSE(fresh.is_valid());
	EXPECT_EQ(ip_bytes(fresh), ZERO_BYTES);
}

// A Variant has no address type of its own here: the conversion yields a STRING, with "*" for the
// wildcard and an empty text for an unset address.
TEST(IPAddress, VariantHoldsTheTextForm) {
	struct Case {
		IPAddress ip;
		const char *text;
	};
	const Case cases[] = {
		{ IPAddress(127, 0, 0, 1), "127.0.0.1" },
		{ IPAddress(String("2001:db8::1")), "2001:db8:0:0:0:0:0:1" },
		{ IPAddress(String("*")), "*" },
		{ IPAddress(), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const Variant v = c.ip;
		EXPECT_EQ(v.get_type(), Variant::STRING);
		EXPECT_EQ(String(v), String(c.text));
	}
}

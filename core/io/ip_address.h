#pragma once

// IPAddress: one IP address as a plain value. IPv4 and IPv6 share one 16-byte form in network
// byte order: an IPv4 address a.b.c.d is held IPv4-mapped (::ffff:a.b.c.d), so sockets, the
// resolver and servers handle both families through one type. Parses the texts users and
// settings give, prints the canonical text scripts see, and moves raw bytes in and out for the
// socket layer. No shared state: any thread may use its own copies.
//
//   IPAddress a("10.0.0.1");          // valid, is_ipv4(), prints "10.0.0.1"
//   IPAddress b("::ffff:10.0.0.1");   // the same address: a == b
//   IPAddress c("2001:db8::1");       // prints "2001:db8:0:0:0:0:0:1" (no :: compression)
//   IPAddress any("*");               // the wildcard: not valid, prints "*"

#include "core/typedefs.h"

class String;

struct IPAddress {
public:
	/// The cleared address: sixteen zero bytes, neither valid nor the wildcard.
	IPAddress() { clear(); }
	/// "*" gives the wildcard; text holding ':' parses as IPv6 and is always valid, even when
	/// the parse reports a bad character; four dot-separated fields parse as IPv4 (the low 8
	/// bits of each field's integer value). Anything else reports "Invalid IP address." and
	/// leaves the address cleared.
	IPAddress(const String &p_string);
	/// With `p_is_v6` the four numbers are the address's 32-bit words, most significant byte
	/// first; without it the IPv4-mapped a.b.c.d, each number giving its low 8 bits.
	IPAddress(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool p_is_v6 = false);

	/// Back to the cleared state.
	void clear();
	bool is_valid() const { return valid; }
	/// Set only by the text "*"; sockets read it as any local address. Never valid.
	bool is_wildcard() const { return wildcard; }
	/// Whether bytes 0-9 are zero and bytes 10 and 11 are 0xff (the flags play no part).
	bool is_ipv4() const;
	/// The four IPv4 octets (bytes 12-15). Reports when the address is not IPv4, but still
	/// answers the same bytes.
	const uint8_t *get_ipv4() const;
	/// Clears, then stores the four octets (network order) IPv4-mapped and marks valid.
	void set_ipv4(const uint8_t *p_ip);
	/// All sixteen bytes, network order.
	const uint8_t *get_ipv6() const { return field8; }
	/// Clears, then stores the sixteen bytes (network order) and marks valid.
	void set_ipv6(const uint8_t *p_buf);

	/// "*" for the wildcard, "" when not valid, dotted decimal for IPv4, otherwise the eight
	/// groups in lowercase hexadecimal joined by ':' (no compression, no brackets).
	operator String() const;

	/// Equal when both valid flags match, this address is valid and the sixteen bytes match:
	/// an invalid address (the wildcard included) equals nothing, itself included.
	bool operator==(const IPAddress &p_ip) const;

private:
	uint8_t field8[16];
	bool valid;
	bool wildcard;

	void _parse_ipv6(const String &p_string);
	/// Parses the dotted text from `p_start` to the end into the four bytes at `p_ret`.
	void _parse_ipv4(const String &p_string, int p_start, uint8_t *p_ret);
	/// Reads one group of up to four hexadecimal digits starting at `p_start` into the two
	/// bytes at `p_dst`, big-endian; a character other than a digit or ':' reports and leaves
	/// them unchanged.
	void _parse_hex(const String &p_string, int p_start, uint8_t *p_dst);
};

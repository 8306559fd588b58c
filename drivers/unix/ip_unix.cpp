/*
 * Turns a host name into IP addresses through getaddrinfo and appends them to the caller's list. A
 * failed lookup leaves the list as it was and is only logged verbosely. make_default stores the
 * factory function in _create.
 */
#include "drivers/unix/ip_unix.h"

#include "core/string/print_string.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

void IPUnix::_resolve_hostname(List<IPAddress> &r_addresses, const String &p_hostname, Type p_type) const {
	struct addrinfo hints;
	memset(&hints, 0, sizeof(hints));
	if (p_type == TYPE_IPV4) {
		hints.ai_family = AF_INET;
	} else if (p_type == TYPE_IPV6) {
		hints.ai_family = AF_INET6;
	} else {
		hints.ai_family = AF_UNSPEC;
		// AI_ADDRCONFIG leaves out a family for which this machine has no configured address.
		hints.ai_flags = AI_ADDRCONFIG;
	}

	struct addrinfo *result = nullptr;
	if (getaddrinfo(p_hostname.utf8().get_data(), nullptr, &hints, &result) != 0) {
		print_verbose("getaddrinfo failed! Cannot resolve hostname.");
		return;
	}
	if (result == nullptr || result->ai_addr == nullptr) {
		print_verbose("Invalid response from getaddrinfo.");
		if (result) {
			freeaddrinfo(result);
		}
		return;
	}

	for (struct addrinfo *next = result; next; next = next->ai_next) {
		if (next->ai_addr == nullptr) {
			continue;
		}
		IPAddress address;
		if (next->ai_family == AF_INET) {
			address.set_ipv4(reinterpret_cast<const uint8_t *>(&reinterpret_cast<const sockaddr_in *>(next->ai_addr)->sin_addr));
		} else if (next->ai_family == AF_INET6) {
			address.set_ipv6(reinterpret_cast<const uint8_t *>(&reinterpret_cast<const sockaddr_in6 *>(next->ai_addr)->sin6_addr));
		}
		// The hints name no socket type, so the same address can come back once per type; the
		// search also skips what the caller's list already held.
		if (address.is_valid() && !r_addresses.find(address)) {
			r_addresses.push_back(address);
		}
	}
	freeaddrinfo(result);
}

IP *IPUnix::_create_unix() {
	return memnew(IPUnix);
}

void IPUnix::make_default() {
	_create = _create_unix;
}

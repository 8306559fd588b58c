#pragma once

// IPUnix: host-name resolution with the system resolver (getaddrinfo). The POSIX platform
// installs it at core start-up with `make_default`; `IP::create` then makes the singleton.
// The lookup keeps no state of its own and may run on any thread.

#include "core/io/ip.h"

class IPUnix : public IP {
public:
	void _resolve_hostname(List<IPAddress> &r_addresses, const String &p_hostname, Type p_type = TYPE_ANY) const override;

	/// Installs this class as the create function of the IP singleton.
	static void make_default();

private:
	static IP *_create_unix();
};

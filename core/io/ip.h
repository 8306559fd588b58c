#pragma once

// IP: the engine's singleton for host-name resolution. The operating-system lookup is the
// virtual `_resolve_hostname`, which the platform supplies (IPUnix on POSIX, installed as the
// create function at core start-up); `IP::create` makes the singleton from it. Found addresses
// are cached per type and host; failures are not cached, so a later request looks again.
// This is the blocking form only: callers on any thread may use it; the cache lock is never held
// while the system lookup runs.
//
//   IPAddress addr = IP::get_singleton()->resolve_hostname("example.org", IP::TYPE_ANY);
//   if (!addr.is_valid()) { ... ERR_CANT_RESOLVE ... }

#include "core/io/ip_address.h"
#include "core/object/object.h"
#include "core/os/mutex.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"

class IP : public Object {
	NMCLASS(IP, Object);

public:
	enum Type {
		TYPE_NONE = 0, // No family given: resolves like TYPE_ANY.
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	/// The singleton, null before `create` and after it is destroyed.
	static IP *get_singleton() { return singleton; }
	/// A new singleton from the installed create function, or null when none is installed.
	static IP *create();

	/// The first address found for the host, or an invalid address. Waits for the lookup.
	IPAddress resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
	/// The texts of every address found, in the order found; empty when none.
	Vector<String> resolve_hostname_addresses(const String &p_hostname, Type p_type = TYPE_ANY);
	/// Forgets the cached addresses of one host (every type), or of all hosts when empty.
	void clear_cache(const String &p_hostname = String());

	/// The system lookup: appends each address found (no duplicates) to the list.
	virtual void _resolve_hostname(List<IPAddress> &r_addresses, const String &p_hostname, Type p_type = TYPE_ANY) const = 0;

	IP();
	~IP() override;

protected:
	static inline IP *(*_create)() = nullptr;

private:
	static inline IP *singleton = nullptr;

	Mutex cache_mutex;
	// Key: the type's decimal value followed by the host name. Holds only non-empty lists.
	HashMap<String, List<IPAddress>> cache;
};

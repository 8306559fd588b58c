/*
 * Resolves host names through the overridable system lookup and keeps the answers in a map guarded
 * by one mutex. A request copies a cached list under the lock, looks up unlocked on a miss, then
 * stores a non-empty answer; two threads that miss together may both look up, and the later store
 * wins.
 */
#include "core/io/ip.h"


namespace {

String ip_cache_key(const String &p_hostname, IP::Type p_type) {
	// Type 1 and host "a.b" give "1a.b"; a type is a single digit, so keys cannot collide.
	return itos(p_type) + p_hostname;
}

} // namespace

IP *IP::create() {
	return _create ? _create() : nullptr;
}

Vector<String> IP::resolve_hostname_addresses(const String &p_hostname, Type p_type) {
	const String key = ip_cache_key(p_hostname, p_type);
	List<IPAddress> addresses;
	{
		MutexLock lock(cache_mutex);
		if (const List<IPAddress> *cached = cache.getptr(key)) {
			addresses = *cached;
		}
	}
	if (addresses.is_empty()) {
		_resolve_hostname(addresses, p_hostname, p_type);
		if (!addresses.is_empty()) {
			MutexLock lock(cache_mutex);
			cache[key] = addresses;
		}
	}
	Vector<String> result;
	for (const IPAddress &address : addresses) {
		result.push_back(String(address));
	}
	return result;
}

IPAddress IP::resolve_hostname(const String &p_hostname, Type p_type) {
	const Vector<String> addresses = resolve_hostname_addresses(p_hostname, p_type);
	return addresses.is_empty() ? IPAddress() : IPAddress(addresses[0]);
}

void IP::clear_cache(const String &p_hostname) {
	MutexLock lock(cache_mutex);
	if (p_hostname.is_empty()) {
		cache.clear();
		return;
	}
	for (int type = TYPE_NONE; type <= TYPE_ANY; type++) {
		cache.erase(ip_cache_key(p_hostname, Type(type)));
	}
}

IP::IP() {
	singleton = this;
}

IP::~IP() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

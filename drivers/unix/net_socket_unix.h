#pragma once

// NetSocketUnix: NetSocket over the POSIX socket calls. Every descriptor is close-on-exec;
// stream writes never raise SIGPIPE (MSG_NOSIGNAL, Linux has no SO_NOSIGPIPE); a dual-stack
// IPv6 socket (IP::TYPE_ANY) carries IPv4 as IPv4-mapped addresses. System errors are folded
// into a few classes and then into Error codes, a call that would block always being ERR_BUSY.
// One socket is driven by one thread at a time.

#include "core/io/net_socket.h"

struct sockaddr_storage;

class NetSocketUnix : public NetSocket {
public:
	Error open(Type p_type, IP::Type &ip_type) override;
	void close() override;
	Error bind(IPAddress p_addr, uint16_t p_port) override;
	Error listen(int p_max_pending) override;
	Error connect_to_host(IPAddress p_host, uint16_t p_port) override;
	Error poll(PollType p_type, int p_timeout) const override;
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override;
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override;
	Ref<NetSocket> accept(IPAddress &r_ip, uint16_t &r_port) override;
	bool is_open() const override { return _sock != -1; }
	int get_available_bytes() const override;
	Error get_socket_address(IPAddress *r_ip, uint16_t *r_port) const override;
	void set_blocking_enabled(bool p_enabled) override;
	void set_ipv6_only_enabled(bool p_enabled) override;
	void set_tcp_no_delay_enabled(bool p_enabled) override;
	void set_reuse_address_enabled(bool p_enabled) override;

	/// Installs this class as the socket factory (core start-up).
	static void make_default();
	/// The counterpart at core shut-down; nothing to undo.
	static void cleanup() {}

	/// Builds the system's address record for an address, a port and a socket's family mode;
	/// the record's length, 0 (with a report) when the address does not suit the family.
	static size_t _set_addr_storage(struct sockaddr_storage *p_addr, const IPAddress &p_ip, uint16_t p_port, IP::Type p_ip_type);
	/// Reads an address record back (IPv4 as the mapped form); false for another family.
	static bool _set_ip_port(const struct sockaddr_storage *p_addr, IPAddress *r_ip, uint16_t *r_port);

	NetSocketUnix() {}
	~NetSocketUnix() override;

private:
	enum SocketError {
		SOCKET_WOULD_BLOCK = 0,
		SOCKET_IS_CONNECTED = 1,
		SOCKET_IN_PROGRESS = 2,
		SOCKET_ADDRESS_UNAVAILABLE = 3,
		SOCKET_UNAUTHORIZED = 4,
		SOCKET_BUFFER_TOO_SMALL = 5,
		SOCKET_OTHER = 6,
	};

	int _sock = -1;
	IP::Type _ip_type = IP::TYPE_NONE;
	bool _is_stream = false;

	static NetSocket *_create_func();
	// Classifies errno after a failed call.
	SocketError _get_socket_error() const;
	// Whether the address suits this socket (for binding the wildcard is also accepted).
	bool _can_use_ip(const IPAddress &p_ip, bool p_for_bind) const;
	void _set_close_exec_enabled();
	// Sets an integer socket option to 1 or 0; false when the system refused it.
	bool _set_int_option(int p_level, int p_option, bool p_enabled);
	// The result of a failed recv or send.
	Error _transfer_error() const;
};

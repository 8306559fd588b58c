#pragma once

// NetSocket: the engine's one abstraction of an operating-system socket. TCP and UDP users open,
// drive and close their sockets only through it; the platform installs the factory at core
// start-up (NetSocketUnix::make_default on POSIX), and NetSocket::create makes instances.
// Every call that would block is reported as ERR_BUSY, so callers can run sockets non-blocking.
// Not registered with the class registry: scripts never see it. One socket is driven by one
// thread at a time; the factory pointer is written once at start-up, before any socket exists.
//
//   Ref<NetSocket> sock = NetSocket::create();
//   IP::Type type = IP::TYPE_IPV4;
//   sock->open(NetSocket::TYPE_TCP, type);
//   sock->set_blocking_enabled(false);
//   Error err = sock->connect_to_host(IPAddress("127.0.0.1"), 8080); // ERR_BUSY while pending

#include "core/io/ip.h"
#include "core/io/ip_address.h"
#include "core/object/ref_counted.h"

class NetSocket : public RefCounted {
protected:
	static inline NetSocket *(*_create)() = nullptr;

public:
	enum PollType {
		POLL_TYPE_IN = 0,
		POLL_TYPE_OUT = 1,
		POLL_TYPE_IN_OUT = 2,
	};

	enum Type {
		TYPE_NONE = 0,
		TYPE_TCP = 1,
		TYPE_UDP = 2,
	};

	/// A new closed socket from the installed factory; null, with a report, when none is
	/// installed.
	static Ref<NetSocket> create();

	/// Creates the descriptor. A dual-stack request the system refuses falls back to IPv4 and
	/// says so through `ip_type`.
	virtual Error open(Type p_type, IP::Type &ip_type) = 0;
	/// Closes the descriptor, if open.
	virtual void close() = 0;
	virtual Error bind(IPAddress p_addr, uint16_t p_port) = 0;
	virtual Error listen(int p_max_pending) = 0;
	/// OK once connected; ERR_BUSY while a non-blocking connect is under way (call again to
	/// learn the outcome); FAILED, with the socket closed, when the attempt failed.
	virtual Error connect_to_host(IPAddress p_addr, uint16_t p_port) = 0;
	/// OK when ready, ERR_BUSY when the time-out passed (negative: no limit), FAILED on error.
	virtual Error poll(PollType p_type, int p_timeout) const = 0;
	/// ERR_BUSY: nothing waiting now; ERR_OUT_OF_MEMORY: the system's buffer class; any other
	/// non-OK result is a failure. `r_read` holds the system's count (negative on failure).
	virtual Error recv(uint8_t *p_buffer, int p_len, int &r_read) = 0;
	/// As `recv`; ERR_BUSY means the send buffer is full.
	virtual Error send(const uint8_t *p_buffer, int p_len, int &r_sent) = 0;
	/// The connection waiting on a listening socket, made non-blocking; null on failure.
	virtual Ref<NetSocket> accept(IPAddress &r_ip, uint16_t &r_port) = 0;
	virtual bool is_open() const = 0;
	/// Bytes waiting to be read; -1 on failure.
	virtual int get_available_bytes() const = 0;
	/// The local address and port; each output written only when its pointer is non-null.
	virtual Error get_socket_address(IPAddress *r_ip, uint16_t *r_port) const = 0;
	virtual void set_blocking_enabled(bool p_enabled) = 0;
	virtual void set_ipv6_only_enabled(bool p_enabled) = 0;
	virtual void set_tcp_no_delay_enabled(bool p_enabled) = 0;
	virtual void set_reuse_address_enabled(bool p_enabled) = 0;

	virtual ~NetSocket() {}
};

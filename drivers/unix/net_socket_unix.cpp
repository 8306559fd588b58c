/*
 * Drives one POSIX socket descriptor from open to close. After open comes either bind, listen and
 * accept, or connect_to_host, and then recv and send, with poll to wait in between. The _ip_type
 * chosen in open decides which addresses _can_use_ip lets through and which record
 * _set_addr_storage builds. After a failed call _get_socket_error sorts errno into a class, from
 * which the Error code is often chosen. A failed bind, listen or connect also closes the socket,
 * so it has to be opened again before another try.
 */
#include "drivers/unix/net_socket_unix.h"

#include "core/string/print_string.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

size_t NetSocketUnix::_set_addr_storage(struct sockaddr_storage *p_addr, const IPAddress &p_ip, uint16_t p_port, IP::Type p_ip_type) {
	// Clears the fields not set below, such as the IPv6 flow label and scope id.
	memset(p_addr, 0, sizeof(struct sockaddr_storage));
	if (p_ip_type == IP::TYPE_IPV6 || p_ip_type == IP::TYPE_ANY) {
		// An IPv6-only socket refuses an IPv4 address; a TYPE_ANY socket goes on and takes the
		// 16-byte form of it.
		FAIL_IF_V(!p_ip.is_wildcard() && p_ip_type == IP::TYPE_IPV6 && p_ip.is_ipv4(), 0);
		struct sockaddr_in6 *addr6 = reinterpret_cast<struct sockaddr_in6 *>(p_addr);
		addr6->sin6_family = AF_INET6;
		addr6->sin6_port = htons(p_port);
		if (p_ip.is_valid()) {
			memcpy(&addr6->sin6_addr.s6_addr, p_ip.get_ipv6(), 16);
		} else {
			addr6->sin6_addr = in6addr_any;
		}
		return sizeof(sockaddr_in6);
	}
	FAIL_IF_V(!p_ip.is_wildcard() && !p_ip.is_ipv4(), 0);
	struct sockaddr_in *addr4 = reinterpret_cast<struct sockaddr_in *>(p_addr);
	addr4->sin_family = AF_INET;
	addr4->sin_port = htons(p_port);
	if (p_ip.is_valid()) {
		memcpy(&addr4->sin_addr.s_addr, p_ip.get_ipv4(), 4);
	} else {
		addr4->sin_addr.s_addr = INADDR_ANY;
	}
	return sizeof(sockaddr_in);
}

// The family stored in the record decides how it is read, not the type of any socket. Either
// output pointer may be null, and for an unknown family neither output is written.
bool NetSocketUnix::_set_ip_port(const struct sockaddr_storage *p_addr, IPAddress *r_ip, uint16_t *r_port) {
	if (p_addr->ss_family == AF_INET) {
		const struct sockaddr_in *addr4 = reinterpret_cast<const struct sockaddr_in *>(p_addr);
		if (r_ip) {
			r_ip->set_ipv4(reinterpret_cast<const uint8_t *>(&addr4->sin_addr.s_addr));
		}
		if (r_port) {
			*r_port = ntohs(addr4->sin_port);
		}
		return true;
	}
	if (p_addr->ss_family == AF_INET6) {
		const struct sockaddr_in6 *addr6 = reinterpret_cast<const struct sockaddr_in6 *>(p_addr);
		if (r_ip) {
			r_ip->set_ipv6(addr6->sin6_addr.s6_addr);
		}
		if (r_port) {
			*r_port = ntohs(addr6->sin6_port);
		}
		return true;
	}
	return false;
}

NetSocket *NetSocketUnix::_create_func() {
	return memnew(NetSocketUnix);
}

void NetSocketUnix::make_default() {
	_create = _create_func;
}

NetSocketUnix::~NetSocketUnix() {
	close();
}

NetSocketUnix::SocketError NetSocketUnix::_get_socket_error() const {
	// Copied first, since later calls may overwrite errno; for the same reason this method has to
	// run right after the call that failed.
	const int err = errno;
	if (err == EISCONN) {
		return SOCKET_IS_CONNECTED;
	}
	// EINPROGRESS comes from the connect that starts a non-blocking connection, EALREADY from a
	// repeated one while the first is still under way.
	if (err == EINPROGRESS || err == EALREADY) {
		return SOCKET_IN_PROGRESS;
	}
	// POSIX allows these two to be different numbers, so both are tested.
	if (err == EAGAIN || err == EWOULDBLOCK) {
		return SOCKET_WOULD_BLOCK;
	}
	if (err == EADDRINUSE || err == EINVAL || err == EADDRNOTAVAIL) {
		return SOCKET_ADDRESS_UNAVAILABLE;
	}
	if (err == EACCES) {
		return SOCKET_UNAUTHORIZED;
	}
	if (err == ENOBUFS) {
		return SOCKET_BUFFER_TOO_SMALL;
	}
	print_verbose("Socket error: " + itos(err) + ".");
	return SOCKET_OTHER;
}

// Binding accepts a valid address or the wildcard, connecting needs a valid one. A TYPE_ANY socket
// takes both families, any other only its own: an IPv4 address is refused on a TYPE_IPV6 socket.
bool NetSocketUnix::_can_use_ip(const IPAddress &p_ip, bool p_for_bind) const {
	if (p_for_bind && !(p_ip.is_valid() || p_ip.is_wildcard())) {
		return false;
	}
	if (!p_for_bind && !p_ip.is_valid()) {
		return false;
	}
	const IP::Type type = p_ip.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	return _ip_type == IP::TYPE_ANY || p_ip.is_wildcard() || type == _ip_type;
}

void NetSocketUnix::_set_close_exec_enabled() {
	const int flags = fcntl(_sock, F_GETFD, 0);
	fcntl(_sock, F_SETFD, flags | FD_CLOEXEC);
}

bool NetSocketUnix::_set_int_option(int p_level, int p_option, bool p_enabled) {
	const int value = p_enabled ? 1 : 0;
	return setsockopt(_sock, p_level, p_option, &value, sizeof(value)) == 0;
}

Error NetSocketUnix::_transfer_error() const {
	const SocketError err = _get_socket_error();
	if (err == SOCKET_WOULD_BLOCK) {
		return ERR_BUSY;
	}
	if (err == SOCKET_BUFFER_TOO_SMALL) {
		return ERR_OUT_OF_MEMORY;
	}
	return FAILED;
}

// The fields are set only once a descriptor exists, so after a failure _sock is still -1 and open
// can be called again.
Error NetSocketUnix::open(Type p_type, IP::Type &ip_type) {
	FAIL_IF_V(is_open(), ERR_ALREADY_IN_USE);
	FAIL_IF_V(ip_type > IP::TYPE_ANY || ip_type < IP::TYPE_NONE, ERR_INVALID_PARAMETER);

	// Each type but TYPE_IPV4 begins with an IPv6 socket, TYPE_ANY included, because one
	// dual-stack socket can serve both families.
	const int family = ip_type == IP::TYPE_IPV4 ? AF_INET : AF_INET6;
	const int protocol = p_type == TYPE_TCP ? IPPROTO_TCP : IPPROTO_UDP;
	const int kind = p_type == TYPE_TCP ? SOCK_STREAM : SOCK_DGRAM;
	_sock = socket(family, kind, protocol);

	if (_sock == -1 && ip_type == IP::TYPE_ANY) {
		// The system has no IPv6: the caller gets an IPv4 socket and learns it.
		ip_type = IP::TYPE_IPV4;
		_sock = socket(AF_INET, kind, protocol);
	}
	FAIL_IF_V(_sock == -1, FAILED);
	_ip_type = ip_type;

	// family still holds the first choice, so it is the test of ip_type that leaves out a socket
	// which fell back to IPv4. The option is written for TYPE_ANY as well, because the system
	// default may be IPv6 only.
	if (family == AF_INET6 && ip_type != IP::TYPE_IPV4) {
		set_ipv6_only_enabled(ip_type != IP::TYPE_ANY);
	}
	if (p_type != TYPE_TCP && _ip_type != IP::TYPE_IPV6) {
		// Datagram sockets start with broadcasting off, whatever the system default.
		_set_int_option(SOL_SOCKET, SO_BROADCAST, false);
	}
	_is_stream = p_type == TYPE_TCP;
	_set_close_exec_enabled();
	return OK;
}

// May be repeated: on a closed socket it only resets the fields again. The destructor and the
// failure paths rely on this.
void NetSocketUnix::close() {
	if (_sock != -1) {
		::close(_sock);
	}
	_sock = -1;
	_ip_type = IP::TYPE_NONE;
	_is_stream = false;
}

Error NetSocketUnix::bind(IPAddress p_addr, uint16_t p_port) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	FAIL_IF_V(!_can_use_ip(p_addr, true), ERR_INVALID_PARAMETER);

	struct sockaddr_storage addr;
	const size_t addr_size = _set_addr_storage(&addr, p_addr, p_port, _ip_type);
	if (::bind(_sock, reinterpret_cast<struct sockaddr *>(&addr), socklen_t(addr_size)) != 0) {
		const SocketError err = _get_socket_error();
		print_verbose("Failed to bind socket. Error: " + itos(err) + ".");
		close();
		return ERR_UNAVAILABLE;
	}
	return OK;
}

Error NetSocketUnix::listen(int p_max_pending) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	if (::listen(_sock, p_max_pending) != 0) {
		// The class is not used here; the call still logs an errno that it does not know.
		_get_socket_error();
		print_verbose("Failed to listen from socket.");
		close();
		return FAILED;
	}
	return OK;
}

Error NetSocketUnix::connect_to_host(IPAddress p_host, uint16_t p_port) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	FAIL_IF_V(!_can_use_ip(p_host, false), ERR_INVALID_PARAMETER);

	struct sockaddr_storage addr;
	const size_t addr_size = _set_addr_storage(&addr, p_host, p_port, _ip_type);
	if (::connect(_sock, reinterpret_cast<struct sockaddr *>(&addr), socklen_t(addr_size)) == 0) {
		return OK;
	}
	// A non-blocking connect normally ends here with EINPROGRESS: the socket stays open and the
	// caller gets ERR_BUSY. Calling again gives OK once the connection stands, also when the
	// system answers EISCONN.
	switch (_get_socket_error()) {
		case SOCKET_WOULD_BLOCK:
		case SOCKET_IN_PROGRESS:
			return ERR_BUSY;
		case SOCKET_IS_CONNECTED:
			return OK;
		default:
			print_verbose("Connection to remote host failed.");
			close();
			return FAILED;
	}
}

Error NetSocketUnix::poll(PollType p_type, int p_timeout) const {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);

	struct pollfd pfd;
	pfd.fd = _sock;
	pfd.events = p_type == POLL_TYPE_IN ? POLLIN : (p_type == POLL_TYPE_OUT ? POLLOUT : POLLIN | POLLOUT);
	pfd.revents = 0;

	const int ret = ::poll(&pfd, 1, p_timeout);
	// POLLERR is reported without being asked for. A timeout is not a failure: ret is 0 and the
	// caller gets ERR_BUSY.
	if (ret < 0 || (pfd.revents & POLLERR)) {
		_get_socket_error();
		print_verbose("Error when polling socket.");
		return FAILED;
	}
	return ret == 0 ? ERR_BUSY : OK;
}

Error NetSocketUnix::recv(uint8_t *p_buffer, int p_len, int &r_read) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	// A negative length must never reach the system as a huge unsigned one.
	r_read = int(::recv(_sock, p_buffer, size_t(MAX(p_len, 0)), 0));
	// For a stream and a positive length, OK with r_read at 0 means that the peer has ended its
	// side.
	return r_read < 0 ? _transfer_error() : OK;
}

Error NetSocketUnix::send(const uint8_t *p_buffer, int p_len, int &r_sent) {
	FAIL_IF_V(!is_open(), ERR_UNCONFIGURED);
	// With this flag, writing to a stream whose peer is gone fails with EPIPE, returned as FAILED,
	// where the signal would by default end the process.
	const int flags = _is_stream ? MSG_NOSIGNAL : 0;
	// A stream may take fewer bytes than offered; the caller has to send the rest, from r_sent on.
	r_sent = int(::send(_sock, p_buffer, size_t(MAX(p_len, 0)), flags));
	return r_sent < 0 ? _transfer_error() : OK;
}

Ref<NetSocket> NetSocketUnix::accept(IPAddress &r_ip, uint16_t &r_port) {
	Ref<NetSocket> out;
	FAIL_IF_V(!is_open(), out);

	struct sockaddr_storage their_addr;
	// Goes in as the room in their_addr and comes back as the length of the record.
	socklen_t size = sizeof(their_addr);
	const int fd = ::accept(_sock, reinterpret_cast<struct sockaddr *>(&their_addr), &size);
	if (fd == -1) {
		_get_socket_error();
		print_verbose("Error when accepting socket connection.");
		return out;
	}
	_set_ip_port(&their_addr, &r_ip, &r_port);

	// The new socket takes over the listener's type and stream flag, because its address checks
	// and send flags depend on them. It is made non-blocking whatever the listener's mode.
	NetSocketUnix *accepted = memnew(NetSocketUnix);
	accepted->_sock = fd;
	accepted->_ip_type = _ip_type;
	accepted->_is_stream = _is_stream;
	accepted->_set_close_exec_enabled();
	accepted->set_blocking_enabled(false);
	out = Ref<NetSocket>(accepted);
	return out;
}

int NetSocketUnix::get_available_bytes() const {
	FAIL_IF_V(!is_open(), -1);
	int len = 0;
	if (ioctl(_sock, FIONREAD, &len) != 0) {
		_get_socket_error();
		print_verbose("Error when checking available bytes on socket.");
		return -1;
	}
	return len;
}

// Reads the local end of the socket. After a bind to port 0 this is how the port picked by the
// system is learnt.
Error NetSocketUnix::get_socket_address(IPAddress *r_ip, uint16_t *r_port) const {
	FAIL_IF_V(!is_open(), FAILED);
	struct sockaddr_storage saddr;
	socklen_t len = sizeof(saddr);
	if (getsockname(_sock, reinterpret_cast<struct sockaddr *>(&saddr), &len) != 0) {
		_get_socket_error();
		print_verbose("Error when reading local socket address.");
		return FAILED;
	}
	_set_ip_port(&saddr, r_ip, r_port);
	return OK;
}

void NetSocketUnix::set_blocking_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	int opts = fcntl(_sock, F_GETFL);
	// Changes the one bit and writes the other status flags back as they were.
	opts = p_enabled ? (opts & ~O_NONBLOCK) : (opts | O_NONBLOCK);
	if (fcntl(_sock, F_SETFL, opts) != 0) {
		PRINT_WARNING("Unable to change non-block mode.");
	}
}

void NetSocketUnix::set_ipv6_only_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	// IPV6_V6ONLY exists only for IPv6 sockets.
	FAIL_IF(_ip_type == IP::TYPE_IPV4);
	if (!_set_int_option(IPPROTO_IPV6, IPV6_V6ONLY, p_enabled)) {
		PRINT_WARNING("Unable to change IPv4 address mapping over IPv6 option.");
	}
}

void NetSocketUnix::set_tcp_no_delay_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	FAIL_IF(!_is_stream);
	if (!_set_int_option(IPPROTO_TCP, TCP_NODELAY, p_enabled)) {
		PRINT_WARNING("Unable to set TCP no delay option.");
	}
}

// Has to come before bind, which is where the system looks at the option.
void NetSocketUnix::set_reuse_address_enabled(bool p_enabled) {
	FAIL_IF(!is_open());
	if (!_set_int_option(SOL_SOCKET, SO_REUSEADDR, p_enabled)) {
		PRINT_WARNING("Unable to set socket REUSEADDR option.");
	}
}

/*
 * Drives one non-blocking socket through a small state machine. connect_to_host starts an attempt,
 * poll() repeats the connect call until it succeeds, fails or passes the deadline, and a server's
 * socket enters directly as connected. The four data methods are thin forms of write and read,
 * which work only while connected and close the socket on a failure.
 */
#include "core/io/stream_peer_tcp.h"

#include "core/errors/error_macros.h"
#include "core/io/ip.h"
#include "core/os/os.h"

StreamPeerTCP::StreamPeerTCP() :
		_sock(NetSocket::create()) {
}

StreamPeerTCP::~StreamPeerTCP() {
	disconnect_from_host();
}

uint64_t StreamPeerTCP::_deadline_from_now() {
	// Without an OS object the clock reads 0 both here and in poll(), so an attempt then never
	// times out. With the default of 30 seconds, an attempt started at 5000 ms has the deadline
	// 35000.
	const uint64_t now = OS::get_singleton() ? OS::get_singleton()->get_ticks_msec() : 0;
	return now + uint64_t(connect_timeout_seconds) * 1000;
}

Error StreamPeerTCP::bind(int p_port, const IPAddress &p_host) {
	FAIL_IF_V(_sock.is_null(), ERR_UNAVAILABLE);
	FAIL_IF_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	FAIL_IF_V_MSG(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER, "The local port number must be between 0 and 65535 (inclusive).");

	IP::Type ip_type = p_host.is_wildcard() ? IP::TYPE_ANY : (p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6);
	const Error err = _sock->open(NetSocket::TYPE_TCP, ip_type);
	if (err != OK) {
		return err;
	}
	_sock->set_blocking_enabled(false);
	return _sock->bind(p_host, uint16_t(p_port));
}

Error StreamPeerTCP::connect_to_host(const IPAddress &p_host, int p_port) {
	FAIL_IF_V(_sock.is_null(), ERR_UNAVAILABLE);
	FAIL_IF_V(status != STATUS_NONE, ERR_ALREADY_IN_USE);
	FAIL_IF_V(!p_host.is_valid(), ERR_INVALID_PARAMETER);
	FAIL_IF_V_MSG(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER, "The remote port number must be between 1 and 65535 (inclusive).");

	// A socket opened by bind() is reused, which keeps the chosen local end.
	if (!_sock->is_open()) {
		IP::Type ip_type = p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
		const Error err = _sock->open(NetSocket::TYPE_TCP, ip_type);
		if (err != OK) {
			return err;
		}
		_sock->set_blocking_enabled(false);
	}

	connect_deadline = _deadline_from_now();
	const Error err = _sock->connect_to_host(p_host, uint16_t(p_port));
	if (err == OK) {
		status = STATUS_CONNECTED;
	} else if (err == ERR_BUSY) {
		status = STATUS_CONNECTING;
	} else {
		PRINT_ERROR("Connection to remote host failed!");
		// This also closes a socket opened by bind(), so a retry has to bind again.
		disconnect_from_host();
		return FAILED;
	}
	connected_host = p_host;
	connected_port = uint16_t(p_port);
	return OK;
}

Error StreamPeerTCP::_connect(const String &p_address, int p_port) {
	IPAddress ip;
	if (p_address.is_valid_ip_address()) {
		ip = IPAddress(p_address);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_address, IP::TYPE_ANY);
	}
	if (!ip.is_valid()) {
		return ERR_CANT_RESOLVE;
	}
	return connect_to_host(ip, p_port);
}

void StreamPeerTCP::accept_socket(Ref<NetSocket> p_sock, IPAddress p_host, uint16_t p_port) {
	_sock = p_sock;
	_sock->set_blocking_enabled(false);
	connect_deadline = _deadline_from_now();
	status = STATUS_CONNECTED;
	connected_host = p_host;
	connected_port = p_port;
}

Error StreamPeerTCP::poll() {
	if (status == STATUS_CONNECTED) {
		// Unread bytes keep this branch from closing, so data that came before the peer's close
		// can still be read.
		Error err = _sock->poll(NetSocket::POLL_TYPE_IN, 0);
		if (err == OK && _sock->get_available_bytes() == 0) {
			// Readable with nothing to read: the peer closed the connection.
			disconnect_from_host();
			return OK;
		}
		err = _sock->poll(NetSocket::POLL_TYPE_IN_OUT, 0);
		if (err == OK || err == ERR_BUSY) {
			return OK;
		}
		disconnect_from_host();
		status = STATUS_ERROR;
		return err;
	}
	if (status != STATUS_CONNECTING) {
		return OK;
	}

	// Calling connect again asks how the pending attempt stands. Success is tested before the
	// deadline, so a late connection still counts; with a deadline of 35000, a poll at 35000 goes
	// on waiting and one at 35001 gives up.
	const Error err = _sock->connect_to_host(connected_host, connected_port);
	if (err == OK) {
		status = STATUS_CONNECTED;
		return OK;
	}
	const uint64_t now = OS::get_singleton() ? OS::get_singleton()->get_ticks_msec() : 0;
	if (err == ERR_BUSY && now <= connect_deadline) {
		return OK;
	}
	disconnect_from_host();
	// Set after disconnect_from_host, which writes STATUS_NONE. connect_to_host refuses this state
	// until disconnect_from_host is called again.
	status = STATUS_ERROR;
	return ERR_CONNECTION_ERROR;
}

void StreamPeerTCP::disconnect_from_host() {
	if (_sock.is_valid() && _sock->is_open()) {
		_sock->close();
	}
	connect_deadline = 0;
	status = STATUS_NONE;
	connected_host = IPAddress();
	connected_port = 0;
}

Error StreamPeerTCP::wait(NetSocket::PollType p_type, int p_timeout) {
	FAIL_IF_V(_sock.is_null() || !_sock->is_open(), ERR_UNAVAILABLE);
	// The result is only passed on: status does not change here, even when the socket reports an
	// error.
	return _sock->poll(p_type, p_timeout);
}

void StreamPeerTCP::set_no_delay(bool p_enabled) {
	FAIL_IF(_sock.is_null() || !_sock->is_open());
	_sock->set_tcp_no_delay_enabled(p_enabled);
}

int StreamPeerTCP::get_local_port() const {
	uint16_t local_port = 0;
	if (_sock.is_valid() && _sock->is_open()) {
		_sock->get_socket_address(nullptr, &local_port);
	}
	return local_port;
}

Error StreamPeerTCP::write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block) {
	FAIL_IF_V(_sock.is_null(), ERR_UNAVAILABLE);
	if (status != STATUS_CONNECTED) {
		return FAILED;
	}
	// A negative count must not reach the socket: it moves nothing.
	int left = MAX(p_bytes, 0);
	int total = 0;
	// Say 1000 bytes are given and the socket takes 600 before it is full: the partial form
	// returns OK with 600, while the waiting form sleeps in poll and then sends 400 from offset
	// 600. On FAILED, r_sent is left as the caller passed it.
	while (left > 0) {
		int sent = 0;
		const Error err = _sock->send(p_data + total, left, sent);
		if (err == OK) {
			total += sent;
			left -= sent;
			continue;
		}
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_sent = total;
			return OK;
		}
		if (_sock->poll(NetSocket::POLL_TYPE_OUT, -1) != OK) {
			disconnect_from_host();
			return FAILED;
		}
	}
	r_sent = total;
	return OK;
}

Error StreamPeerTCP::read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block) {
	if (status != STATUS_CONNECTED) {
		return FAILED;
	}
	r_received = 0;
	int left = MAX(p_bytes, 0);
	int total = 0;
	while (left > 0) {
		int read = 0;
		const Error err = _sock->recv(p_buffer + total, left, read);
		// ERR_BUSY is tested first, because it only means that nothing has arrived yet and must
		// not close the connection.
		if (err == ERR_BUSY) {
			if (!p_block) {
				r_received = total;
				return OK;
			}
			if (_sock->poll(NetSocket::POLL_TYPE_IN, -1) != OK) {
				disconnect_from_host();
				return FAILED;
			}
			continue;
		}
		if (err != OK) {
			disconnect_from_host();
			return FAILED;
		}
		// left is above 0 here, so 0 bytes cannot come from an empty request; it marks the peer's
		// orderly close.
		if (read == 0) {
			disconnect_from_host();
			r_received = total;
			return ERR_FILE_EOF;
		}
		total += read;
		left -= read;
		if (!p_block) {
			r_received = total;
			return OK;
		}
	}
	r_received = total;
	return OK;
}

Error StreamPeerTCP::put_data(const uint8_t *p_data, int p_bytes) {
	int sent = 0;
	return write(p_data, p_bytes, sent, true);
}

Error StreamPeerTCP::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	return write(p_data, p_bytes, r_sent, false);
}

Error StreamPeerTCP::get_data(uint8_t *p_buffer, int p_bytes) {
	// read() counts the bytes that came before a close, but this form drops the number.
	int received = 0;
	return read(p_buffer, p_bytes, received, true);
}

Error StreamPeerTCP::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	return read(p_buffer, p_bytes, r_received, false);
}

int StreamPeerTCP::get_available_bytes() const {
	FAIL_IF_V(_sock.is_null(), -1);
	return _sock->get_available_bytes();
}

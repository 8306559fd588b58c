#include "core/io/stream_peer_tcp.h"

#include "drivers/unix/ip_unix.h"
#include "tests/core/io/stream_peer_test_helpers.h"
#include "tests/core/os/os_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Polls until the connection leaves STATUS_CONNECTING (loopback connects within a few polls).
StreamPeerTCP::Status tcp_wait_connected(const Ref<StreamPeerTCP> &p_tcp) {
	for (int i = 0; i < 10000 && p_tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING; i++) {
		p_tcp->poll();
		if (p_tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
			usleep(100);
		}
	}
	return p_tcp->get_status();
}

// A client connected to a listener on 127.0.0.1, and the server's end of the connection.
struct TcpPair {
	LoopbackListener listener;
	Ref<StreamPeerTCP> client;
	Ref<NetSocket> server;

	TcpPair() {
		client.instantiate();
		EXPECT_EQ(client->connect_to_host(IPAddress("127.0.0.1"), listener.port), OK);
		EXPECT_EQ(tcp_wait_connected(client), StreamPeerTCP::STATUS_CONNECTED);
		server = listener.accept();
		EXPECT_TRUE(server.is_valid());
	}

	void server_send(const std::string &p_bytes) {
		int sent = 0;
		EXPECT_EQ(server->send(reinterpret_cast<const uint8_t *>(p_bytes.data()), int(p_bytes.size()), sent), OK);
		EXPECT_EQ(sent, int(p_bytes.size()));
		// Wait until the bytes are readable on the client's side.
		for (int i = 0; i < 5000 && client->get_available_bytes() < int(p_bytes.size()); i++) {
			usleep(100);
		}
	}
};

} // namespace

TEST(StreamPeerTCP, ConnectsAndMovesBytesBothWays) {
	TestOS os;
	TcpPair pair;
	EXPECT_EQ(String(pair.client->get_connected_host()), "127.0.0.1");
	EXPECT_EQ(pair.client->get_connected_port(), pair.listener.port);
	EXPECT_NE(pair.client->get_local_port(), 0);

	// Client to server: the full form waits until every byte is sent.
	const uint8_t hello[5] = { 'h', 'e', 'l', 'l', 'o' };
	EXPECT_EQ(pair.client->put_data(hello, 5), OK);
	uint8_t got[5] = {};
	int read = 0;
	ASSERT_EQ(pair.server->poll(NetSocket::POLL_TYPE_IN, 5000), OK);
	EXPECT_EQ(pair.server->recv(got, 5, read), OK);
	EXPECT_EQ(std::string(reinterpret_cast<char *>(got), size_t(read)), "hello");

	// Server to client: typed values through the stream layer.
	pair.server_send(std::string("\x07\x00\x00\x00\x02\x00\x00\x00ok", 10));
	EXPECT_EQ(pair.client->get_u32(), 7u);
	EXPECT_EQ(utf8_of(pair.client->get_utf8_string()), "ok");

	// Partial reads take what is waiting, never wait, and accept zero counts.
	pair.server_send(std::string(10, 'x'));
	uint8_t buffer[100];
	int received = -1;
	EXPECT_EQ(pair.client->get_partial_data(buffer, 100, received), OK);
	EXPECT_EQ(received, 10);
	EXPECT_EQ(pair.client->get_partial_data(buffer, 100, received), OK);
	EXPECT_EQ(received, 0);
	int sent = -1;
	EXPECT_EQ(pair.client->put_partial_data(buffer, 0, sent), OK);
	EXPECT_EQ(sent, 0);
	EXPECT_EQ(pair.client->poll(), OK);
	EXPECT_EQ(pair.client->get_status(), StreamPeerTCP::STATUS_CONNECTED);
}

TEST(StreamPeerTCP, PeerClosingEndsTheConnectionWithoutError) {
	TestOS os;
	{
		// Seen by poll: the status returns to none, not to error.
		TcpPair pair;
		pair.server->close();
		for (int i = 0; i < 5000 && pair.client->get_status() == StreamPeerTCP::STATUS_CONNECTED; i++) {
			EXPECT_EQ(pair.client->poll(), OK);
			usleep(100);
		}
		EXPECT_EQ(pair.client->get_status(), StreamPeerTCP::STATUS_NONE);
		EXPECT_EQ(pair.client->get_connected_port(), 0);
	}
	{
		// Seen by a read: the bytes before the end are delivered, then ERR_FILE_EOF.
		TcpPair pair;
		pair.server_send("abc");
		pair.server->close();
		uint8_t buffer[8];
		int received = -1;
		EXPECT_EQ(pair.client->get_partial_data(buffer, 8, received), OK);
		EXPECT_EQ(received, 3);
		ASSERT_EQ(pair.client->wait(NetSocket::POLL_TYPE_IN, 5000), OK);
		EXPECT_EQ(pair.client->get_partial_data(buffer, 8, received), ERR_FILE_EOF);
		EXPECT_EQ(received, 0);
		EXPECT_EQ(pair.client->get_status(), StreamPeerTCP::STATUS_NONE);
		// Not connected: the full forms fail at once, without a report.
		ErrorCapture ec;
		EXPECT_EQ(pair.client->get_data(buffer, 1), FAILED);
		EXPECT_EQ(pair.client->put_data(buffer, 1), FAILED);
		EXPECT_TRUE(ec.empty());
	}
}

TEST(StreamPeerTCP, RefusedConnectionAndStateRules) {
	TestOS os;
	uint16_t closed_port = 0;
	{
		// A port that was just free: nothing listens there any more.
		LoopbackListener gone;
		closed_port = gone.port;
	}
	Ref<StreamPeerTCP> tcp;
	tcp.instantiate();
	ErrorCapture ec;
	const Error err = tcp->connect_to_host(IPAddress("127.0.0.1"), closed_port);
	if (err == OK) {
		// Reported later, by poll.
		EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTING);
		Error polled = OK;
		for (int i = 0; i < 5000 && tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING; i++) {
			polled = tcp->poll();
			usleep(100);
		}
		EXPECT_EQ(polled, ERR_CONNECTION_ERROR);
		EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_ERROR);
		// After an error, connecting again is refused until the owner disconnects.
		EXPECT_EQ(tcp->connect_to_host(IPAddress("127.0.0.1"), closed_port), ERR_ALREADY_IN_USE);
		EXPECT_EQ(ec.last().error, "Condition \"status != STATUS_NONE\" is true. Returning: ERR_ALREADY_IN_USE");
		tcp->disconnect_from_host();
	} else {
		EXPECT_EQ(err, FAILED);
		EXPECT_EQ(ec.last().error, "Connection to remote host failed!");
		EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_NONE);
	}
	EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_NONE);
}

TEST(StreamPeerTCP, ArgumentChecks) {
	TestOS os;
	NetSocketUnix::make_default();
	struct Case {
		const char *name;
		Error (*call)(StreamPeerTCP &);
		Error result;
		const char *error;
		const char *message;
	} cases[] = {
		{ "connect port 0", [](StreamPeerTCP &t) { return t.connect_to_host(IPAddress("127.0.0.1"), 0); }, ERR_INVALID_PARAMETER, "Condition \"p_port < 1 || p_port > 65535\" is true. Returning: ERR_INVALID_PARAMETER", "The remote port number must be between 1 and 65535 (inclusive)." },
		{ "connect port 65536", [](StreamPeerTCP &t) { return t.connect_to_host(IPAddress("127.0.0.1"), 65536); }, ERR_INVALID_PARAMETER, "Condition \"p_port < 1 || p_port > 65535\" is true. Returning: ERR_INVALID_PARAMETER", "The remote port number must be between 1 and 65535 (inclusive)." },
		{ "connect invalid address", [](StreamPeerTCP &t) { return t.connect_to_host(IPAddress(), 80); }, ERR_INVALID_PARAMETER, "Condition \"!p_host.is_valid()\" is true. Returning: ERR_INVALID_PARAMETER", "" },
		{ "bind port 65536", [](StreamPeerTCP &t) { return t.bind(65536, IPAddress("*")); }, ERR_INVALID_PARAMETER, "Condition \"p_port < 0 || p_port > 65535\" is true. Returning: ERR_INVALID_PARAMETER", "The local port number must be between 0 and 65535 (inclusive)." },
		{ "wait when closed", [](StreamPeerTCP &t) { return t.wait(NetSocket::POLL_TYPE_IN, 0); }, ERR_UNAVAILABLE, "Condition \"_sock.is_null() || !_sock->is_open()\" is true. Returning: ERR_UNAVAILABLE", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<StreamPeerTCP> tcp;
		tcp.instantiate();
		ErrorCapture ec;
		EXPECT_EQ(c.call(**tcp), c.result);
		ASSERT_EQ(ec.count(), 1u);
		EXPECT_EQ(ec.last().error, c.error);
		EXPECT_EQ(ec.last().message, c.message);
		EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_NONE);
	}

	// Binding to port 0 lets the system choose; the connection then leaves from that socket.
	LoopbackListener listener;
	Ref<StreamPeerTCP> tcp;
	tcp.instantiate();
	EXPECT_EQ(tcp->bind(0, IPAddress("127.0.0.1")), OK);
	const int local_port = tcp->get_local_port();
	EXPECT_NE(local_port, 0);
	EXPECT_EQ(tcp->connect_to_host(IPAddress("127.0.0.1"), listener.port), OK);
	EXPECT_EQ(tcp_wait_connected(tcp), StreamPeerTCP::STATUS_CONNECTED);
	EXPECT_EQ(tcp->get_local_port(), local_port);
}

namespace {

// A socket whose connection attempt never completes: every connect answers ERR_BUSY.
class PendingTestSocket : public NetSocket {
public:
	bool open_flag = false;

	// Makes NetSocket::create hand out these until the scope ends, then the POSIX ones again.
	struct Scope {
		Scope() { _create = [] { return static_cast<NetSocket *>(memnew(PendingTestSocket)); }; }
		~Scope() { NetSocketUnix::make_default(); }
	};

	Error open(Type, IP::Type &) override {
		open_flag = true;
		return OK;
	}
	void close() override { open_flag = false; }
	Error bind(IPAddress, uint16_t) override { return OK; }
	Error listen(int) override { return OK; }
	Error connect_to_host(IPAddress, uint16_t) override { return ERR_BUSY; }
	Error poll(PollType, int) const override { return ERR_BUSY; }
	Error recv(uint8_t *, int, int &r_read) override {
		r_read = -1;
		return ERR_BUSY;
	}
	Error send(const uint8_t *, int, int &r_sent) override {
		r_sent = -1;
		return ERR_BUSY;
	}
	Ref<NetSocket> accept(IPAddress &, uint16_t &) override { return Ref<NetSocket>(); }
	bool is_open() const override { return open_flag; }
	int get_available_bytes() const override { return 0; }
	Error get_socket_address(IPAddress *, uint16_t *) const override { return OK; }
	void set_blocking_enabled(bool) override {}
	void set_ipv6_only_enabled(bool) override {}
	void set_tcp_no_delay_enabled(bool) override {}
	void set_reuse_address_enabled(bool) override {}
};

} // namespace

TEST(StreamPeerTCP, PendingAttemptFailsAtTheFirstPollAfterItsDeadline) {
	// The only end of a connection attempt that hangs: the remote file system client waits
	// for it without a time-out of its own.
	TestOS os;
	PendingTestSocket::Scope pending;
	Ref<StreamPeerTCP> tcp;
	tcp.instantiate();
	os.ticks_usec = 5000000;
	ASSERT_EQ(tcp->connect_to_host(IPAddress("10.0.0.1"), 80), OK);
	EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTING);

	const uint64_t deadline_usec = 5000000 + uint64_t(StreamPeerTCP::connect_timeout_seconds) * 1000000;
	os.ticks_usec = deadline_usec; // At the deadline: still waiting.
	EXPECT_EQ(tcp->poll(), OK);
	EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_CONNECTING);
	os.ticks_usec = deadline_usec + 1000; // Past it.
	EXPECT_EQ(tcp->poll(), ERR_CONNECTION_ERROR);
	EXPECT_EQ(tcp->get_status(), StreamPeerTCP::STATUS_ERROR);
	EXPECT_EQ(tcp->get_connected_port(), 0);
}

TEST(IPUnix, ResolvesAndCachesOnlyWhatWasFound) {
	IPUnix ip;
	EXPECT_EQ(IP::get_singleton(), &ip);
	const IPAddress local = ip.resolve_hostname("localhost", IP::TYPE_IPV4);
	EXPECT_EQ(String(local), "127.0.0.1");
	EXPECT_EQ(ip.resolve_hostname_addresses("localhost", IP::TYPE_IPV4).size(), 1);
	// ".invalid" never resolves (RFC 6761).
	EXPECT_FALSE(ip.resolve_hostname("no-such-host.invalid").is_valid());
	EXPECT_TRUE(ip.resolve_hostname_addresses("no-such-host.invalid").is_empty());
}

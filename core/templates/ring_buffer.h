#pragma once

// CircularBuffer: a ring of 2^p elements for byte streams and audio. One slot always stays
// empty, so a ring of size S holds at most S - 1 elements. No lock: one writer thread and one
// reader thread may use it at the same time (the two positions are published with
// release/acquire ordering); anything else, `resize` and `clear` included, needs the owner's lock.

#include "core/errors/error_macros.h"
#include "core/templates/local_vector.h"

#include <atomic>

template <typename T>
class CircularBuffer {
public:
	// The largest power: every position sum then stays within 32 signed bits.
	static constexpr int MAX_POWER = 30;

	_FORCE_INLINE_ int size() const { return int(data.size()); }

	// Free slots: read - write (plus the size when negative, the size when equal), minus one.
	int space_left() const { return _space_left(read_index.load(std::memory_order_acquire), write_index.load(std::memory_order_acquire)); }
	// Elements waiting to be read.
	int data_left() const { return size() - space_left() - 1; }

	// Makes the size 2^p_power. Growing keeps the waiting elements readable in order; shrinking
	// does not keep them.
	void resize(int p_power) {
		FAIL_IF_MSG(p_power < 0 || p_power > MAX_POWER, "The power of a ring buffer must lie in 0 ... 30.");
		const int old_size = size();
		const int new_size = 1 << p_power;
		int read = read_index.load(std::memory_order_relaxed);
		int write = write_index.load(std::memory_order_relaxed);

		data.resize_initialized(uint32_t(new_size));
		if (new_size > old_size && write < read) {
			// The waiting elements wrap around the old end: move the wrapped part behind it.
			for (int i = 0; i < write; i++) {
				data[uint32_t((old_size + i) & (new_size - 1))] = data[uint32_t(i)];
			}
			write = old_size + write;
		} else {
			read = read & (new_size - 1);
		}
		write = write & (new_size - 1);
		index_mask = new_size - 1;
		read_index.store(read, std::memory_order_release);
		write_index.store(write, std::memory_order_release);
	}

	// Stores up to p_count elements (at most space_left()); returns how many were stored.
	int write(const T *p_source, int p_count) {
		FAIL_IF_V(p_count < 0, 0);
		const int write = write_index.load(std::memory_order_relaxed);
		const int n = MIN(p_count, _space_left(read_index.load(std::memory_order_acquire), write));
		for (int i = 0; i < n; i++) {
			data[uint32_t((write + i) & index_mask)] = p_source[i];
		}
		write_index.store((write + n) & index_mask, std::memory_order_release);
		return n;
	}

	// Copies up to p_count waiting elements (at most data_left()) and, with p_advance, consumes
	// them; returns how many were copied.
	int read(T *p_destination, int p_count, bool p_advance = true) {
		FAIL_IF_V(p_count < 0, 0);
		const int read = read_index.load(std::memory_order_relaxed);
		const int n = MIN(p_count, _data_left(read, write_index.load(std::memory_order_acquire)));
		for (int i = 0; i < n; i++) {
			p_destination[i] = data[uint32_t((read + i) & index_mask)];
		}
		if (p_advance) {
			read_index.store((read + n) & index_mask, std::memory_order_release);
		}
		return n;
	}

	// Copies up to p_count waiting elements starting p_offset elements after the read position,
	// without consuming them; returns how many were copied.
	int copy(T *p_destination, int p_offset, int p_count) const {
		FAIL_IF_V(p_offset < 0 || p_count < 0, 0);
		const int read = read_index.load(std::memory_order_relaxed);
		const int available = _data_left(read, write_index.load(std::memory_order_acquire));
		if (p_offset >= available) {
			return 0;
		}
		const int n = MIN(p_count, available - p_offset);
		for (int i = 0; i < n; i++) {
			p_destination[i] = data[uint32_t((read + p_offset + i) & index_mask)];
		}
		return n;
	}

	// Consumes up to p_count waiting elements without copying them; returns how many.
	int advance_read(int p_count) {
		FAIL_IF_V(p_count < 0, 0);
		const int read = read_index.load(std::memory_order_relaxed);
		const int n = MIN(p_count, _data_left(read, write_index.load(std::memory_order_acquire)));
		read_index.store((read + n) & index_mask, std::memory_order_release);
		return n;
	}

	// Empties the ring.
	void clear() {
		read_index.store(0, std::memory_order_release);
		write_index.store(0, std::memory_order_release);
	}

	explicit CircularBuffer(int p_power = 0) { resize(p_power); }
	CircularBuffer(const CircularBuffer &p_from) :
			data(p_from.data), read_index(p_from.read_index.load()), write_index(p_from.write_index.load()), index_mask(p_from.index_mask) {}
	CircularBuffer &operator=(const CircularBuffer &p_from) {
		data = p_from.data;
		read_index.store(p_from.read_index.load());
		write_index.store(p_from.write_index.load());
		index_mask = p_from.index_mask;
		return *this;
	}

private:
	LocalVector<T> data;
	std::atomic<int32_t> read_index = 0;
	std::atomic<int32_t> write_index = 0;
	int32_t index_mask = 0;

	_FORCE_INLINE_ int _space_left(int p_read, int p_write) const {
		int left = p_read - p_write;
		if (left < 0) {
			left += size();
		} else if (left == 0) {
			left = size();
		}
		return left - 1;
	}
	_FORCE_INLINE_ int _data_left(int p_read, int p_write) const { return size() - _space_left(p_read, p_write) - 1; }
};

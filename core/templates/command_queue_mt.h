#pragma once

// CommandQueueMT: lets any thread call methods of an object that another thread owns. Each call
// becomes a command (target, member function, copies of the arguments) stored inline in one
// byte buffer; the owning thread drains the buffer and runs the commands in push order.
//
//   queue.push(server, &Server::free, rid);                      // returns at once
//   queue.push_and_wait(server, &Server::sync);                  // returns once it ran
//   queue.push_and_return(server, &Server::get_count, &count);   // returns with the result
//   queue.drain();                                               // on the owning thread
//
// With a pump task set (set_pump_task_id), every push ends the pump task's yield in the worker
// pool. The worker pool installs the hooks below; without them the queue works standalone. A
// command runs with the queue's mutex held, except while it blocks in the worker pool (the
// drain enters the pool's unlock-allowance zone), so it must not push to its own queue.

#include "core/errors/error_macros.h"
#include "core/os/mutex.h"
#include "core/templates/local_vector.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

// Installed by the worker pool (which sits above this folder).
struct CommandQueueMTHooks {
	static inline void (*notify_yield_over)(int64_t p_task_id) = nullptr;
	static inline uint32_t (*enter_unlock_allowance_zone)(MutexLock<BinaryMutex> &p_lock) = nullptr;
	static inline void (*exit_unlock_allowance_zone)(uint32_t p_slot) = nullptr;
};

class CommandQueueMT {
	struct CommandBase {
		bool sync = false;
		virtual void call() = 0;
		virtual ~CommandBase() = default;
	};

	template <typename T, typename M, bool NeedsSync, typename... Args>
	struct Command : public CommandBase {
		T *instance;
		M method;
		std::tuple<std::decay_t<Args>...> args;

		template <typename... FwdArgs>
		Command(T *p_instance, M p_method, FwdArgs &&...p_args) :
				instance(p_instance), method(p_method), args(std::forward<FwdArgs>(p_args)...) {
			sync = NeedsSync;
		}
		void call() override {
			std::apply([this](auto &...p_args) { (instance->*method)(p_args...); }, args);
		}
	};

	template <typename T, typename M, typename R, typename... Args>
	struct CommandRet : public CommandBase {
		T *instance;
		M method;
		R *ret;
		std::tuple<std::decay_t<Args>...> args;

		template <typename... FwdArgs>
		CommandRet(T *p_instance, M p_method, R *r_ret, FwdArgs &&...p_args) :
				instance(p_instance), method(p_method), ret(r_ret), args(std::forward<FwdArgs>(p_args)...) {
			sync = true;
		}
		void call() override {
			*ret = std::apply([this](auto &...p_args) { return (instance->*method)(p_args...); }, args);
		}
	};

	static constexpr uint64_t RECORD_HEADER = sizeof(uint64_t);

	BinaryMutex mutex;
	LocalVector<uint8_t> command_buffer;
	std::condition_variable_any sync_condition;
	uint32_t syncs_done = 0;
	uint32_t syncs_issued = 0;
	uint32_t sync_waiters = 0;
	int64_t pump_task_id = -1;
	// Read before the lock to see whether a drain runs: atomic, so the unlocked read is sound.
	std::atomic<uint64_t> read_offset{ 0 };
	std::atomic<bool> pending{ false };

	void _no_op() {}

	// Appends a record for a command of type C; null (reported) when the buffer would pass its
	// 32-bit size.
	template <typename C, typename... CArgs>
	C *_create_command(CArgs &&...p_args) {
		constexpr uint64_t size = (sizeof(C) + 7) & ~uint64_t(7);
		const uint64_t old_size = command_buffer.size();
		FAIL_IF_V_MSG(old_size + RECORD_HEADER + size > UINT32_MAX, nullptr, "The command queue is full: the command is dropped.");
		command_buffer.resize(uint32_t(old_size + RECORD_HEADER + size));
		uint8_t *record = command_buffer.ptr() + old_size;
		memcpy(record, &size, sizeof(size));
		return new (record + RECORD_HEADER) C(std::forward<CArgs>(p_args)...);
	}

	template <typename C, typename... CArgs>
	void _push_internal(CArgs &&...p_args) {
		MutexLock<BinaryMutex> lock(mutex);
		C *command = _create_command<C>(std::forward<CArgs>(p_args)...);
		if (!command) {
			return;
		}
		pending.store(true);
		if (pump_task_id != -1 && CommandQueueMTHooks::notify_yield_over) {
			CommandQueueMTHooks::notify_yield_over(pump_task_id);
		}
		if (command->sync) {
			sync_waiters++;
			const uint32_t ticket = ++syncs_issued;
			do {
				sync_condition.wait(mutex);
			} while (syncs_done < ticket);
			sync_waiters--;
			if (sync_waiters == 0 && syncs_done == syncs_issued) {
				syncs_done = 0;
				syncs_issued = 0;
			}
		}
	}

	CommandBase *_command_at(uint64_t p_offset) {
		return std::launder(reinterpret_cast<CommandBase *>(command_buffer.ptr() + p_offset));
	}

public:
	template <typename T, typename M, typename... Args>
	void push(T *p_instance, M p_method, Args &&...p_args) {
		_push_internal<Command<T, M, false, Args...>>(p_instance, p_method, std::forward<Args>(p_args)...);
	}

	template <typename T, typename M, typename... Args>
	void push_and_wait(T *p_instance, M p_method, Args &&...p_args) {
		_push_internal<Command<T, M, true, Args...>>(p_instance, p_method, std::forward<Args>(p_args)...);
	}

	template <typename T, typename M, typename R, typename... Args>
	void push_and_return(T *p_instance, M p_method, R *r_ret, Args &&...p_args) {
		_push_internal<CommandRet<T, M, R, Args...>>(p_instance, p_method, r_ret, std::forward<Args>(p_args)...);
	}

	// Returns once every command pushed before it has run.
	void sync() { push_and_wait(this, &CommandQueueMT::_no_op); }

	// Runs every queued command, including those pushed while it runs. Returns at once when a
	// drain already runs (on this thread, from inside a command, or on another thread).
	void drain() {
		if (read_offset.load(std::memory_order_relaxed) != 0) {
			return;
		}
		MutexLock<BinaryMutex> lock(mutex);
		uint64_t offset = 0;
		while (offset < command_buffer.size()) {
			uint64_t size;
			memcpy(&size, command_buffer.ptr() + offset, sizeof(size));
			offset += RECORD_HEADER;
			read_offset.store(offset, std::memory_order_relaxed);

			const uint32_t slot = CommandQueueMTHooks::enter_unlock_allowance_zone ? CommandQueueMTHooks::enter_unlock_allowance_zone(lock) : UINT32_MAX;
			_command_at(offset)->call();
			if (CommandQueueMTHooks::exit_unlock_allowance_zone) {
				CommandQueueMTHooks::exit_unlock_allowance_zone(slot);
			}
			// Pushes made while the zone released the lock may have moved the buffer.
			CommandBase *command = _command_at(offset);
			if (command->sync) {
				syncs_done++;
				lock.temp_unlock();
				sync_condition.notify_all();
				lock.temp_relock();
				command = _command_at(offset);
			}
			command->~CommandBase();
			offset += size;
		}
		command_buffer.clear();
		pending.store(false);
		read_offset.store(0, std::memory_order_relaxed);
		if (sync_waiters == 0 && syncs_done == syncs_issued) {
			syncs_done = 0;
			syncs_issued = 0;
		}
	}

	void drain_if_pending() {
		if (pending.load()) {
			drain();
		}
	}

	void set_pump_task_id(int64_t p_task_id) {
		MutexLock<BinaryMutex> lock(mutex);
		pump_task_id = p_task_id;
	}

	// For tests: the sync counters, read under the lock.
	void get_sync_counters(uint32_t &r_done, uint32_t &r_issued) {
		MutexLock<BinaryMutex> lock(mutex);
		r_done = syncs_done;
		r_issued = syncs_issued;
	}
	bool is_pending() const { return pending.load(); }

	CommandQueueMT() { command_buffer.reserve(65536); }
	// Releases the buffer without running or destroying the commands still in it.
	~CommandQueueMT() = default;
	CommandQueueMT(const CommandQueueMT &) = delete;
	CommandQueueMT &operator=(const CommandQueueMT &) = delete;
};

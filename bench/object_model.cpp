// The object model's call paths against the plain C++ they stand for, each on 256 different
// argument pairs:
//   BoundChecked:   MethodBind::call (count check, defaults, conversion, result Variant).
//   BoundValidated: MethodBind::validated_call on Variants of the declared types.
//   BoundPointer:   MethodBind::ptrcall on bare values.
//   CallpByName:    Object::callp (the name looked up in the class registry each call).
//   DirectVirtual:  the same method called through a virtual function of the object (a real
//                   call, not inlined).
//   DirectInline:   the same arithmetic inlined into the loop.
// Creation: ClassDB::instantiate by name against memnew (each then freed).
// Handles: copying a Ref against copying a std::shared_ptr (each copy then dropped).

#include "bench/object_bench_setup.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/object/object.h"
#include "core/object/ref_counted.h"
#include "core/string/core_string_names.h"
#include "core/variant/variant.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int PAIRS = 256;

class BenchMixer : public Object {
	NMCLASS(BenchMixer, Object);

public:
	int64_t mix(int64_t p_a, int64_t p_b) { return p_a * 3 + p_b; }
	// Kept out of line, so that the compiler's guess of the object's class cannot inline it
	// into the loop: the baseline is a real virtual call.
	__attribute__((noinline)) virtual int64_t mix_virtual(int64_t p_a, int64_t p_b) { return p_a * 3 + p_b; }

protected:
	static void _bind_methods() { ClassDB::bind_method("mix", &BenchMixer::mix); }
};

class BenchHandle : public RefCounted {
	NMCLASS(BenchHandle, RefCounted);
};

const bool tables_ready = object_bench_start([] {
	register_and_warm<BenchMixer>();
	register_and_warm<BenchHandle>();
});

struct Pairs {
	std::vector<int64_t> a;
	std::vector<int64_t> b;
	std::vector<Variant> va;
	std::vector<Variant> vb;

	Pairs() {
		for (int i = 0; i < PAIRS; i++) {
			a.push_back(int64_t(i) * 7919 - 40000);
			b.push_back(int64_t(i * i) % 1013);
			va.push_back(a.back());
			vb.push_back(b.back());
		}
	}
};

const Pairs &pairs() {
	static const Pairs p;
	return p;
}

MethodBind *mix_bind() {
	static MethodBind *bind = ClassDB::get_method("BenchMixer", "mix");
	return bind;
}

void BoundChecked(benchmark::State &p_state) {
	const Pairs &in = pairs();
	BenchMixer *mixer = memnew(BenchMixer);
	MethodBind *bind = mix_bind();
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			const Variant *args[] = { &in.va[i], &in.vb[i] };
			Callable::CallError error;
			Variant ret = bind->call(mixer, args, 2, error);
			benchmark::DoNotOptimize(&ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
	memdelete(mixer);
}
BENCHMARK(BoundChecked);

void BoundValidated(benchmark::State &p_state) {
	const Pairs &in = pairs();
	BenchMixer *mixer = memnew(BenchMixer);
	MethodBind *bind = mix_bind();
	Variant ret = int64_t(0);
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			const Variant *args[] = { &in.va[i], &in.vb[i] };
			bind->validated_call(mixer, args, &ret);
			benchmark::DoNotOptimize(&ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
	memdelete(mixer);
}
BENCHMARK(BoundValidated);

void BoundPointer(benchmark::State &p_state) {
	const Pairs &in = pairs();
	BenchMixer *mixer = memnew(BenchMixer);
	MethodBind *bind = mix_bind();
	int64_t ret = 0;
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			const void *args[] = { &in.a[i], &in.b[i] };
			bind->ptrcall(mixer, args, &ret);
			benchmark::DoNotOptimize(ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
	memdelete(mixer);
}
BENCHMARK(BoundPointer);

void CallpByName(benchmark::State &p_state) {
	const Pairs &in = pairs();
	BenchMixer *mixer = memnew(BenchMixer);
	const StringName name("mix");
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			const Variant *args[] = { &in.va[i], &in.vb[i] };
			Callable::CallError error;
			Variant ret = mixer->callp(name, args, 2, error);
			benchmark::DoNotOptimize(&ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
	memdelete(mixer);
}
BENCHMARK(CallpByName);

void DirectVirtual(benchmark::State &p_state) {
	const Pairs &in = pairs();
	BenchMixer *mixer = memnew(BenchMixer);
	for (auto _ : p_state) {
		BenchMixer *target = mixer;
		benchmark::DoNotOptimize(target); // The compiler cannot see the object's class.
		for (int i = 0; i < PAIRS; i++) {
			int64_t ret = target->mix_virtual(in.a[i], in.b[i]);
			benchmark::DoNotOptimize(ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
	memdelete(mixer);
}
BENCHMARK(DirectVirtual);

void DirectInline(benchmark::State &p_state) {
	const Pairs &in = pairs();
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			int64_t ret = in.a[i] * 3 + in.b[i];
			benchmark::DoNotOptimize(ret);
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
}
BENCHMARK(DirectInline);

void InstantiateByName(benchmark::State &p_state) {
	const StringName names[] = { StringName("BenchMixer"), StringName("BenchHandle") };
	int i = 0;
	for (auto _ : p_state) {
		Object *object = ClassDB::instantiate(names[i++ & 1]);
		benchmark::DoNotOptimize(object);
		memdelete(object);
	}
}
BENCHMARK(InstantiateByName);

void MemnewDirect(benchmark::State &p_state) {
	int i = 0;
	for (auto _ : p_state) {
		Object *object = (i++ & 1) ? static_cast<Object *>(memnew(BenchHandle)) : static_cast<Object *>(memnew(BenchMixer));
		benchmark::DoNotOptimize(object);
		memdelete(object);
	}
}
BENCHMARK(MemnewDirect);

void RefCopy(benchmark::State &p_state) {
	std::vector<Ref<BenchHandle>> handles(PAIRS);
	for (Ref<BenchHandle> &handle : handles) {
		handle.instantiate();
	}
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			Ref<BenchHandle> copy = handles[i];
			benchmark::DoNotOptimize(copy.ptr());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
}
BENCHMARK(RefCopy);

void SharedPtrCopy(benchmark::State &p_state) {
	std::vector<std::shared_ptr<int64_t>> handles;
	for (int i = 0; i < PAIRS; i++) {
		handles.push_back(std::make_shared<int64_t>(i));
	}
	for (auto _ : p_state) {
		for (int i = 0; i < PAIRS; i++) {
			std::shared_ptr<int64_t> copy = handles[i];
			benchmark::DoNotOptimize(copy.get());
		}
	}
	p_state.SetItemsProcessed(p_state.iterations() * PAIRS);
}
BENCHMARK(SharedPtrCopy);

} // namespace

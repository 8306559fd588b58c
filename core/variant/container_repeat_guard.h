#pragma once

// ContainerRepeatGuard: keeps the walks that write a value out (the text form, the Variant
// writer) linear when containers are shared or hold themselves. A container met again on its
// own path is followed down to the depth limit once per call, so a container holding itself
// writes as deep as the limit allows; after that, meeting it again on its own path is cut at
// once (the depth limit already reported it). Containers met again anywhere are written again
// in full, up to REPEAT_LIMIT times per call; beyond that they are cut, with one report for
// the call. A call lasts while a guard of its walk lives on the thread. Internal to
// core/variant; one record per walk and thread, no lock.

#include "core/typedefs.h"

#include <cstdint>

class ContainerRepeatGuard {
public:
	enum Walk : uint8_t {
		TEXT_FORM,
		VARIANT_WRITER,
		WALK_MAX,
	};

	/// Containers entered again in one call beyond this count are cut.
	static constexpr uint32_t REPEAT_LIMIT = 1 << 18;

	/// Enters a container body for writing.
	ContainerRepeatGuard(Walk p_walk, const void *p_body);
	~ContainerRepeatGuard();

	ContainerRepeatGuard(const ContainerRepeatGuard &) = delete;
	ContainerRepeatGuard &operator=(const ContainerRepeatGuard &) = delete;

	/// The container is not to be written: write the cut-off text instead.
	_FORCE_INLINE_ bool is_cut() const { return cut; }
	/// This cut is the call's first beyond REPEAT_LIMIT, the one to report.
	_FORCE_INLINE_ bool is_first_repeat_cut() const { return first_repeat_cut; }

private:
	Walk walk;
	const void *body = nullptr; // Null unless the body was entered (and must be left).
	bool reentry = false;
	bool cut = false;
	bool first_repeat_cut = false;
};

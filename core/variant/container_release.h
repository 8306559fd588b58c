#pragma once

// ContainerRelease: frees the bodies of arrays and dictionaries whose last handle went, with a
// stack bounded whatever their nesting. Freeing a body releases its elements, which may free
// further bodies: up to DEPTH_LIMIT bodies are freed nested on the calling thread, in the order
// their handles go; a body deeper than that is queued, and the outermost release on the thread
// frees the queue, in order, before it returns. So every body is gone when the release that
// started it returns, and only nesting beyond the limit changes when an element is destroyed
// (after the rest of the body that held it). Internal to core/variant; per thread, no lock.

#include "core/templates/safe_refcount.h"
#include "core/typedefs.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_payload.h"

#include <cstdint>

class ContainerRelease {
public:
	typedef void (*FreeBody)(void *p_body);

	/// Bodies freed nested, one inside another's release, before deeper ones are queued.
	static constexpr uint32_t DEPTH_LIMIT = 64;

	/// Frees a body whose count has reached 0 with `p_free`, now or, when the calling thread is
	/// already DEPTH_LIMIT bodies deep, before its outermost release returns.
	static void free_body(void *p_body, FreeBody p_free);

	/// Starts loading what releasing the value reads first (the count of its string or
	/// container body), so that a body releasing its elements waits for their memory side by
	/// side instead of one after another. Other values are left alone.
	static _FORCE_INLINE_ void prefetch(const Variant &p_value) {
		switch (p_value.get_type()) {
			case Variant::STRING:
				if (const char32_t *text = VariantPayload::get<String>(&p_value)->ptr()) {
					// The count sits in the block's header, before the text.
					__builtin_prefetch(reinterpret_cast<const uint8_t *>(text) - 16);
				}
				break;
			case Variant::DICTIONARY: {
				// The body and the first entries, which a body made at its size holds.
				const uint8_t *body = reinterpret_cast<const uint8_t *>(uintptr_t(VariantPayload::get<Dictionary>(&p_value)->id()));
				for (uint32_t line = 0; line < DICTIONARY_LINES; line++) {
					__builtin_prefetch(body + 64 * line);
				}
			} break;
			case Variant::ARRAY:
				__builtin_prefetch(reinterpret_cast<const void *>(uintptr_t(VariantPayload::get<Array>(&p_value)->id())));
				break;
			default:
				break;
		}
	}

	/// The 64-byte lines of a dictionary body asked for ahead: the body and its first entries.
	static constexpr uint32_t DICTIONARY_LINES = 6;

	/// The elements whose memory a body asks for ahead of releasing them: enough to keep the
	/// memory busy, few enough to stay in the cache until their turn.
	static constexpr uint32_t PREFETCH_AHEAD = 16;

	/// Drops one reference to a body; true when it was the last. A body is reached only
	/// through its handles (nothing looks one up without holding a reference), so while the
	/// caller's reference is the only one no other thread can take another: the count then
	/// goes to 0 with a plain store instead of an atomic read-modify-write. The acquire load
	/// orders the body's release after what other handles did before they went.
	static _FORCE_INLINE_ bool unref(SafeRefCount &r_count) {
		if (r_count.get() == 1) {
			r_count.init(0);
			return true;
		}
		return r_count.unref();
	}
};

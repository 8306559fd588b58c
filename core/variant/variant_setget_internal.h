#pragma once

// The named-member accessor template and the registration entries of the set/get tables.
// Internal to core/variant: included only by the variant_setget sources.
//
// A member kind K describes one member of a base type B in its storage form:
//   using Stored = float | int32_t | the member's own type;
//   static constexpr Variant::Type TYPE;      // FLOAT, INT or the member's type
//   static Stored read(const B &);
//   static void write(B &, const Stored &);
// VariantMemberAccessor<B, K> derives the six accessors from it: a float member travels as a
// double and an int member as a 64-bit integer in Variants and raw values.

#include "core/math/math_defs.h"
#include "core/variant/variant_payload.h"

#include <type_traits>

template <typename B, typename K>
struct VariantMemberAccessor {
	using Stored = typename K::Stored;
	// How the member travels: a double for a float member, a 64-bit integer for an int one.
	using Wide = std::conditional_t<std::is_same_v<Stored, float>, double, std::conditional_t<std::is_same_v<Stored, int32_t>, int64_t, Stored>>;

	static _FORCE_INLINE_ Stored narrow(const Wide &p_value) {
		if constexpr (std::is_same_v<Stored, int32_t>) {
			return int32_t(uint32_t(uint64_t(p_value))); // The low 32 bits, two's complement.
		} else {
			return Stored(p_value);
		}
	}

	/// An int member takes an INT (low 32 bits) or a FLOAT (truncated toward zero); a float
	/// member an INT or a FLOAT, rounded once to single precision; any other member exactly
	/// its own type. A refused value leaves the base unchanged.
	static void set(Variant *p_base, const Variant *p_value, bool &r_valid) {
		B &base = *VariantPayload::get<B>(p_base);
		const Variant::Type from = p_value->get_type();
		if constexpr (std::is_same_v<Stored, float> || std::is_same_v<Stored, int32_t>) {
			if (from == Variant::INT) {
				const int64_t value = *VariantPayload::get<int64_t>(p_value);
				if constexpr (std::is_same_v<Stored, float>) {
					K::write(base, float(value));
				} else {
					K::write(base, narrow(value));
				}
			} else if (from == Variant::FLOAT) {
				const double value = *VariantPayload::get<double>(p_value);
				if constexpr (std::is_same_v<Stored, float>) {
					K::write(base, float(value));
				} else {
					K::write(base, Math::truncate_to_int32(value));
				}
			} else {
				r_valid = false;
				return;
			}
		} else {
			if (from != K::TYPE) {
				r_valid = false;
				return;
			}
			K::write(base, *VariantPayload::get<Stored>(p_value));
		}
		r_valid = true;
	}
	static void get(const Variant *p_base, Variant *r_value) {
		const Wide value = Wide(K::read(*VariantPayload::get<B>(p_base))); // Read before the output changes: it may be the base.
		VariantPayload::retype<Wide>(r_value);
		*VariantPayload::get<Wide>(r_value) = value;
	}
	static void validated_set(Variant *p_base, const Variant *p_value) {
		K::write(*VariantPayload::get<B>(p_base), narrow(*VariantPayload::get<Wide>(p_value)));
	}
	static void validated_get(const Variant *p_base, Variant *r_value) {
		*VariantPayload::get<Wide>(r_value) = Wide(K::read(*VariantPayload::get<B>(p_base)));
	}
	static void ptr_set(void *p_base, const void *p_value) {
		K::write(*static_cast<B *>(p_base), narrow(*static_cast<const Wide *>(p_value)));
	}
	static void ptr_get(const void *p_base, void *r_value) {
		*static_cast<Wide *>(r_value) = Wide(K::read(*static_cast<const B *>(p_base)));
	}
	static constexpr Variant::Type get_type() { return K::TYPE; }
};

/// Adds one member to the named tables (variant_setget.cpp).
void variant_register_member(Variant::Type p_base, const char *p_name, Variant::MemberCheckedSetter p_set, Variant::MemberCheckedGetter p_get, Variant::MemberValidatedSetter p_validated_set, Variant::MemberValidatedGetter p_validated_get, Variant::MemberPtrSetter p_ptr_set, Variant::MemberPtrGetter p_ptr_get, Variant::Type p_member_type);

/// Registers the member structure T (a VariantMemberAccessor) of the base type.
template <typename T>
void register_member(Variant::Type p_base, const char *p_name) {
	variant_register_member(p_base, p_name, &T::set, &T::get, &T::validated_set, &T::validated_get, &T::ptr_set, &T::ptr_get, T::get_type());
}

// The registrations of the three tables, each in its own source.
void register_named_setters_getters();
void register_indexed_setters_getters();
void register_keyed_setters_getters();

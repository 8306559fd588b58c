#pragma once

// How an enumeration crosses the reflection layer: `VARIANT_ENUM_CAST(E)` (or, for an enum of
// flags, `VARIANT_BITFIELD_CAST(E)`) declares the qualified name text of E, which the type
// information of bound methods shows ("Object::ConnectFlags" is listed as Object.ConnectFlags).
// Write it at namespace scope after the enum's class; a bound method that takes or returns an
// enum without a cast does not compile. `BitField<E>` holds a set of E's flags.
//
//   VARIANT_ENUM_CAST(Object::ConnectFlags);
//   void set_flags(BitField<TextServer::JustificationFlag> p_flags);

#include "core/errors/error_list.h"
#include "core/typedefs.h"

/// The qualified name text of a cast enumeration, and whether it is a set of flags.
template <typename E>
struct EnumCastName;

#define VARIANT_ENUM_CAST(m_enum)                    \
	template <>                                      \
	struct EnumCastName<m_enum> {                    \
		static constexpr const char *name = #m_enum; \
		static constexpr bool is_bitfield = false;   \
	}

#define VARIANT_BITFIELD_CAST(m_enum)                \
	template <>                                      \
	struct EnumCastName<m_enum> {                    \
		static constexpr const char *name = #m_enum; \
		static constexpr bool is_bitfield = true;    \
	}

/// A set of the flags of the enumeration E, carried as a 64-bit integer.
template <typename E>
class BitField {
	int64_t value = 0;

public:
	_FORCE_INLINE_ BitField() {}
	_FORCE_INLINE_ BitField(int64_t p_value) :
		value(p_value) {}
	_FORCE_INLINE_ BitField(E p_value) :
		value(int64_t(p_value)) {}

	_FORCE_INLINE_ BitField &set_flag(E p_flag) {
		value |= int64_t(p_flag);
		return *this;
	}
	_FORCE_INLINE_ bool has_flag(E p_flag) const { return value & int64_t(p_flag); }
	_FORCE_INLINE_ bool is_empty() const { return value == 0; }
	_FORCE_INLINE_ void clear_flag(E p_flag) { value &= ~int64_t(p_flag); }
	_FORCE_INLINE_ void clear() { value = 0; }
	_FORCE_INLINE_ operator int64_t() const { return value; }
};

// The engine-wide result code crosses the reflection layer as its global enum.
VARIANT_ENUM_CAST(Error);

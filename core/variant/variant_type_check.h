#pragma once

// The check of a type number taken by the per-type tables' queries. The type is compared as an
// unsigned 32-bit number with VARIANT_MAX, so that a negative type fails too, and the report
// prints it that way (-1 reads 4294967295). Internal to core/variant.
//
//   VARIANT_FAIL_TYPE_V(p_type, "Variant::VARIANT_MAX", nullptr);
//   // reports "Index p_type = 40 is out of bounds (Variant::VARIANT_MAX = 39)." and returns

#include "core/errors/error_macros.h"
#include "core/variant/variant.h"

#define VARIANT_FAIL_TYPE_V(m_type, m_size_text, m_retval)                                                                                             \
	if (unlikely(uint32_t(m_type) >= uint32_t(Variant::VARIANT_MAX))) {                                                                                \
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(uint32_t(m_type)), int64_t(Variant::VARIANT_MAX), _STR(m_type), m_size_text); \
		return m_retval;                                                                                                                               \
	}                                                                                                                                                  \
	_ERR_STATEMENT_END

#define VARIANT_FAIL_TYPE(m_type, m_size_text) VARIANT_FAIL_TYPE_V(m_type, m_size_text, )

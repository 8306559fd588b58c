// Utility functions: random numbers from the shared generator, type and identity queries,
// printing and error reports, and conversions to and from text and bytes.

#include "core/variant/variant_utility.h"

#include "core/math/math_funcs.h"
#include "core/math/random_pcg.h"
#include "core/object/object.h"
#include "core/os/os.h"
#include "core/os/spin_lock.h"
#include "core/string/print_string.h"
#include "core/templates/rid_owner.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_parser.h"
#include "core/variant/variant_utility_bind.h"

namespace {

// ---- Random numbers ----

// Scripts may call the random functions from several threads; their draws from the shared
// generator are serialised here.
SpinLock utility_random_lock;

// Holds the lock for the guard's scope, so it is released on every way out of a function, after
// the return value has been computed.
class UtilityRandomGuard {
public:
	UtilityRandomGuard() { utility_random_lock.lock(); }
	~UtilityRandomGuard() { utility_random_lock.unlock(); }
	// A copy would unlock a second time when it is destroyed, so copying is ruled out.
	UtilityRandomGuard(const UtilityRandomGuard &) = delete;
	UtilityRandomGuard &operator=(const UtilityRandomGuard &) = delete;
};

void utility_randomize() {
	const UtilityRandomGuard guard;
	Math::randomize();
}

int64_t utility_randi() {
	const UtilityRandomGuard guard;
	// The unsigned 32-bit draw is widened, so scripts see 0 to 4294967295 and no negative number.
	return int64_t(Math::rand());
}

double utility_randf() {
	uint32_t draw;
	{
		// The inner block ends the lock right after the draw; the conversion below needs no shared
		// state. A draw of 2147483648, for example, becomes 0.5.
		const UtilityRandomGuard guard;
		draw = Math::rand();
	}
	// One draw at single precision: the top 128 draws give exactly 1.0.
	return double(float(draw) * 0x1p-32f);
}

int64_t utility_randi_range(int64_t from, int64_t to) {
	const UtilityRandomGuard guard;
	// Each bound is cut to its low 32 bits and read as signed before the draw. -5 stays -5, while
	// 4294967295 becomes -1.
	return Math::random(int(int32_t(uint32_t(uint64_t(from)))), int(int32_t(uint32_t(uint64_t(to)))));
}

double utility_randf_range(double from, double to) {
	const UtilityRandomGuard guard;
	return Math::random(from, to);
}

double utility_randfn(double mean, double deviation) {
	const UtilityRandomGuard guard;
	return Math::randfn(mean, deviation);
}

void utility_seed(int64_t base) {
	const UtilityRandomGuard guard;
	// A negative seed is taken by its bits: -1 seeds with 18446744073709551615.
	Math::seed(uint64_t(base));
}

// Takes no lock, because it steps a local state and leaves the shared generator alone. Element 0
// is the draw and element 1 the state after it; passing element 1 back in as the seed continues
// the sequence.
PackedInt64Array utility_rand_from_seed(int64_t seed) {
	uint64_t state = uint64_t(seed);
	const uint32_t draw = Math::rand_from_seed(&state);
	PackedInt64Array result;
	result.resize(2);
	result.write[0] = int64_t(draw);
	result.write[1] = int64_t(state);
	return result;
}

// ---- Types and identity ----

VariantUtilityFunctions::MakeWeakRefFunc utility_make_weakref = nullptr;
// Both codec pointers are null until `set_variant_codec` runs. `utility_encode` and
// `utility_decode` test them on each call.
VariantUtilityFunctions::EncodeVariantFunc utility_encode_variant = nullptr;
VariantUtilityFunctions::DecodeVariantFunc utility_decode_variant = nullptr;

int64_t utility_typeof(const Variant &variable) {
	return variable.get_type();
}

// The form that scripts reach. It cuts the number to 32 bits and passes it on without a range
// check, since `type_convert` copes with numbers that name no type.
Variant utility_type_convert_entry(const Variant &variant, int64_t type) {
	return VariantUtilityFunctions::type_convert(variant, Variant::Type(int32_t(uint32_t(uint64_t(type)))));
}

int64_t utility_hash(const Variant &variable) {
	return int64_t(variable.hash());
}

Object *utility_instance_from_id(int64_t instance_id) {
	// An id that no longer belongs to a live object gives null, which reaches the script as a null
	// object.
	return ObjectDB::get_instance(ObjectID(uint64_t(instance_id)));
}

bool utility_is_instance_id_valid(int64_t id) {
	return ObjectDB::get_instance(ObjectID(uint64_t(id))) != nullptr;
}

bool utility_is_instance_valid(const Variant &instance) {
	// The type test comes first, so a non-object answers false without a lookup. A null reference
	// and a freed object both fail the second test.
	return instance.get_type() == Variant::OBJECT && instance.get_validated_object() != nullptr;
}

int64_t utility_rid_allocate_id() {
	// `fetch_add` gives the value before the addition, so 1 is added again to return the new one:
	// with the counter at 5, the call returns 6 and leaves 6. Relaxed order is enough for distinct
	// numbers across threads, but it orders no other memory.
	return int64_t(RID_AllocBase::base_id.fetch_add(1, std::memory_order_relaxed) + 1);
}

::RID utility_rid_from_int64(uint64_t base) {
	return ::RID::from_uint64(base);
}

bool utility_is_same(const Variant &a, const Variant &b) {
	return a.identity_compare(b);
}

// ---- Text ----

String utility_error_string(int64_t error) {
	// Read as unsigned, a negative code becomes a large number (-1 becomes 4294967295), so the
	// single comparison below rejects both ends of the range.
	const uint32_t code = uint32_t(uint64_t(error));
	if (code < ERR_MAX) {
		return error_names[code];
	}
	return "(invalid error code)";
}

String utility_type_string(int64_t type) {
	const int32_t index = int32_t(uint32_t(uint64_t(type)));
	// The comparison is unsigned to catch negative numbers as well, while `index` stays signed so
	// that the report shows -1 as -1.
	if (uint32_t(index) >= uint32_t(Variant::VARIANT_MAX)) {
		_err_print_index_error("type_string", "core/variant/variant_utility", 957, index, Variant::VARIANT_MAX, "(int)p_type", "(int)Variant::VARIANT_MAX", "Invalid type argument to type_string(), use the TYPE_* constants.");
		return "<invalid type>";
	}
	return Variant::get_type_name(Variant::Type(index));
}

// The texts of the arguments, with the separator between them.
String utility_join(const Variant **p_args, int p_arg_count, const char *p_separator) {
	String message;
	for (int i = 0; i < p_arg_count; i++) {
		// The separator goes in front of each argument but the first, so none trails: 1 and 2
		// joined with " " give "1 2". A null separator joins the texts directly, and no arguments
		// give an empty text.
		if (i > 0 && p_separator) {
			message += p_separator;
		}
		message += p_args[i]->operator String();
	}
	return message;
}

} // namespace

// ---- Bodies on Variants ----

Variant VariantUtilityFunctions::weakref(const Variant &obj, Callable::CallError &r_error) {
	// Null is let through along with objects; the maker turns it into a weak reference to nothing.
	// Other types are reported as a wrong argument 0.
	if (obj.get_type() != Variant::NIL && obj.get_type() != Variant::OBJECT) {
		r_error.error = Callable::CallError::CALL_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::OBJECT;
		return Variant();
	}
	// Set before the maker is tested, so a missing maker shows up as a printed error and a null
	// result, not as a failed call.
	r_error.error = Callable::CallError::CALL_OK;
	FAIL_IF_NULL_V_MSG(utility_make_weakref, Variant(), "WeakRef is not available: no maker is installed.");
	return utility_make_weakref(obj);
}

Variant VariantUtilityFunctions::type_convert(const Variant &p_variant, const Variant::Type p_type) {
	// Each case runs the Variant's own conversion to the type and wraps the result again. There is
	// no default case, so a number without a case leaves the switch and reaches the last return.
	switch (p_type) {
		// Converting to NIL discards the value.
		case Variant::NIL:
			return Variant();
		case Variant::BOOL:
			return bool(p_variant);
		case Variant::INT:
			return int64_t(p_variant);
		case Variant::FLOAT:
			return double(p_variant);
		case Variant::STRING:
			return String(p_variant);
		case Variant::VECTOR2:
			return Vector2(p_variant);
		case Variant::VECTOR2I:
			return Vector2i(p_variant);
		case Variant::RECT2:
			return Rect2(p_variant);
		case Variant::RECT2I:
			return Rect2i(p_variant);
		case Variant::VECTOR3:
			return Vector3(p_variant);
		case Variant::VECTOR3I:
			return Vector3i(p_variant);
		case Variant::TRANSFORM2D:
			return Transform2D(p_variant);
		case Variant::VECTOR4:
			return Vector4(p_variant);
		case Variant::VECTOR4I:
			return Vector4i(p_variant);
		case Variant::PLANE:
			return Plane(p_variant);
		case Variant::QUATERNION:
			return Quaternion(p_variant);
		case Variant::AABB:
			return ::AABB(p_variant);
		case Variant::BASIS:
			return Basis(p_variant);
		case Variant::TRANSFORM3D:
			return Transform3D(p_variant);
		case Variant::PROJECTION:
			return Projection(p_variant);
		case Variant::COLOR:
			return Color(p_variant);
		case Variant::STRING_NAME:
			return StringName(p_variant);
		case Variant::NODE_PATH:
			return NodePath(p_variant);
		case Variant::RID:
			return ::RID(p_variant);
		// An object passes through unchanged. Any other value gives a null of type OBJECT, which
		// is not the same as a NIL Variant; the cast on `nullptr` selects that constructor.
		case Variant::OBJECT:
			// The value itself: a freed object is never touched through its stale pointer.
			return p_variant.get_type() == Variant::OBJECT ? p_variant : Variant(static_cast<Object *>(nullptr));
		case Variant::CALLABLE:
			return Callable(p_variant);
		case Variant::SIGNAL:
			return Signal(p_variant);
		case Variant::DICTIONARY:
			return Dictionary(p_variant);
		case Variant::ARRAY:
			return Array(p_variant);
		case Variant::PACKED_BYTE_ARRAY:
			return PackedByteArray(p_variant);
		case Variant::PACKED_INT32_ARRAY:
			return PackedInt32Array(p_variant);
		case Variant::PACKED_INT64_ARRAY:
			return PackedInt64Array(p_variant);
		case Variant::PACKED_FLOAT32_ARRAY:
			return PackedFloat32Array(p_variant);
		case Variant::PACKED_FLOAT64_ARRAY:
			return PackedFloat64Array(p_variant);
		case Variant::PACKED_STRING_ARRAY:
			return PackedStringArray(p_variant);
		case Variant::PACKED_VECTOR2_ARRAY:
			return PackedVector2Array(p_variant);
		case Variant::PACKED_VECTOR3_ARRAY:
			return PackedVector3Array(p_variant);
		case Variant::PACKED_COLOR_ARRAY:
			return PackedColorArray(p_variant);
		case Variant::PACKED_VECTOR4_ARRAY:
			return PackedVector4Array(p_variant);
		case Variant::VARIANT_MAX:
			_err_print_error("type_convert", "core/variant/variant_utility", 931, "Invalid type argument to type_convert(), use the TYPE_* constants. Returning the unconverted Variant.");
			return p_variant;
	}
	// Reached by numbers such as -1 or 40, which give the value back without a report.
	return p_variant;
}

void VariantUtilityFunctions::print(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	// The whole line is built first and handed over in one call. With no arguments the text is
	// empty, and that still counts as a successful call.
	print_line(utility_join(p_args, p_arg_count, nullptr));
	r_error.error = Callable::CallError::CALL_OK;
}

// The body has to name the global function with a leading `::`. Unqualified, the name would find
// this member instead.
void VariantUtilityFunctions::print_rich(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	::print_rich(utility_join(p_args, p_arg_count, nullptr));
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::_print_verbose(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	// Nothing is converted to text while verbose output is off.
	const OS *os = OS::get_singleton();
	// Without an OS singleton, output counts as not verbose. The call succeeds either way, so a
	// script cannot tell from the record whether anything was printed.
	if (os && os->is_stdout_verbose()) {
		print_line(utility_join(p_args, p_arg_count, nullptr));
	}
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::printerr(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	print_error(utility_join(p_args, p_arg_count, nullptr));
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::printt(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	// The tab goes between arguments only; apart from it the line is built as in `print`.
	print_line(utility_join(p_args, p_arg_count, "\t"));
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::prints(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	print_line(utility_join(p_args, p_arg_count, " "));
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::printraw(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	print_raw(utility_join(p_args, p_arg_count, nullptr));
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::push_error(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	// The by-name call does not check the count of a vararg function, so the minimum is enforced
	// here. In the validated and pointer forms the record is a scratch one, and an empty call
	// simply reports nothing.
	if (p_arg_count < 1) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		return;
	}
	// The function, file and line are fixed, so each such report names this place, and the joined
	// arguments carry the message.
	_err_print_error("push_error", "core/variant/variant_utility", 1024, utility_join(p_args, p_arg_count, nullptr), false, ERR_HANDLER_ERROR);
	r_error.error = Callable::CallError::CALL_OK;
}

void VariantUtilityFunctions::push_warning(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	if (p_arg_count < 1) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		return;
	}
	// Follows `push_error`, except that the handler type marks the report as a warning.
	_err_print_error("push_warning", "core/variant/variant_utility", 1034, utility_join(p_args, p_arg_count, nullptr), false, ERR_HANDLER_WARNING);
	r_error.error = Callable::CallError::CALL_OK;
}

String VariantUtilityFunctions::str(const Variant **p_args, int p_arg_count, Callable::CallError &r_error) {
	// As in `push_error`, the registry leaves this minimum to the body; an empty call gives an
	// empty String along with the error.
	if (p_arg_count < 1) {
		r_error.error = Callable::CallError::CALL_TOO_FEW_ARGUMENTS;
		r_error.expected = 1;
		return String();
	}
	r_error.error = Callable::CallError::CALL_OK;
	return utility_join(p_args, p_arg_count, nullptr);
}

String VariantUtilityFunctions::var_to_str(const Variant &p_var) {
	String text;
	VariantWriter::write_to_string(p_var, text, nullptr, nullptr, true);
	return text;
}

Variant VariantUtilityFunctions::str_to_var(const String &p_var) {
	// Outside text: object and resource forms are refused, nested values are bounded.
	VariantParser::StreamString stream(p_var);
	Variant result;
	String error;
	int line = 0;
	// The error text and line are filled for the parser's sake and go no further; the caller
	// receives just the value.
	VariantParser::parse(&stream, result, error, line, nullptr, VariantParser::OBJECTS_REFUSED);
	return result;
}

namespace {

PackedByteArray utility_encode(const Variant &p_var, bool p_full_objects) {
	FAIL_IF_NULL_V_MSG(utility_encode_variant, PackedByteArray(), "The binary Variant encoding is not available: no codec is installed.");
	int length = 0;
	// First pass: with a null buffer the encoder writes nothing and sets `length` to the size
	// needed.
	if (utility_encode_variant(p_var, nullptr, length, p_full_objects, 0) != OK) {
		return PackedByteArray();
	}
	PackedByteArray bytes;
	// The array must have its full size before `ptrw` is taken for the second pass. Both passes
	// need the same value and the same `p_full_objects`, or the measured size would not fit what
	// is written.
	bytes.resize(length);
	if (utility_encode_variant(p_var, bytes.ptrw(), length, p_full_objects, 0) != OK) {
		// A failed write drops the buffer, so callers get either a complete encoding or an empty
		// array.
		return PackedByteArray();
	}
	return bytes;
}

Variant utility_decode(const PackedByteArray &p_bytes, bool p_allow_objects) {
	FAIL_IF_NULL_V_MSG(utility_decode_variant, Variant(), "The binary Variant encoding is not available: no codec is installed.");
	Variant value;
	// The null argument means that the number of bytes used is not asked for. Nesting starts at
	// depth 0, as in the encoder.
	if (utility_decode_variant(value, p_bytes.ptr(), int(p_bytes.size()), nullptr, p_allow_objects, 0) != OK) {
		// A new null is returned in place of `value`, which a failed decode may have filled in
		// part.
		return Variant();
	}
	return value;
}

} // namespace

PackedByteArray VariantUtilityFunctions::var_to_bytes(const Variant &p_var) {
	// Objects are written as ids here. The form that carries their class and properties comes from
	// `var_to_bytes_with_objects`.
	return utility_encode(p_var, false);
}

PackedByteArray VariantUtilityFunctions::var_to_bytes_with_objects(const Variant &p_var) {
	return utility_encode(p_var, true);
}

Variant VariantUtilityFunctions::bytes_to_var(const PackedByteArray &p_arr) {
	return utility_decode(p_arr, false);
}

Variant VariantUtilityFunctions::bytes_to_var_with_objects(const PackedByteArray &p_arr) {
	// Objects are allowed in this form alone; `bytes_to_var` passes false for the same bytes.
	return utility_decode(p_arr, true);
}

void VariantUtilityFunctions::set_variant_codec(EncodeVariantFunc p_encode, DecodeVariantFunc p_decode) {
	// Plain assignments without a lock, which is why the codec has to be installed before other
	// threads call the conversions.
	utility_encode_variant = p_encode;
	utility_decode_variant = p_decode;
}

void VariantUtilityFunctions::set_weakref_maker(MakeWeakRefFunc p_make) {
	utility_make_weakref = p_make;
}

// ---- Registration ----

void register_utility_functions_random() {
	const Variant::UtilityFunctionCategory random = Variant::UTILITY_CATEGORY_RANDOM;
	// The order of these calls becomes the order of the function list, so moving a line changes
	// what `get_utility_function_list` returns.
	bind_utility<utility_randomize>("randomize", random, {});
	bind_utility<utility_randi>("randi", random, {});
	bind_utility<utility_randf>("randf", random, {});
	// The names must match the function's parameters in number; otherwise the registry reports the
	// function and leaves it out.
	bind_utility<utility_randi_range>("randi_range", random, { "from", "to" });
	bind_utility<utility_randf_range>("randf_range", random, { "from", "to" });
	bind_utility<utility_randfn>("randfn", random, { "mean", "deviation" });
	bind_utility<utility_seed>("seed", random, { "base" });
	bind_utility<utility_rand_from_seed>("rand_from_seed", random, { "seed" });
}

void register_utility_functions_types() {
	const Variant::UtilityFunctionCategory general = Variant::UTILITY_CATEGORY_GENERAL;
	// One name is right although `weakref` has two parameters: the binder does not count a
	// trailing CallError reference.
	bind_utility<VariantUtilityFunctions::weakref>("weakref", general, { "obj" });
	bind_utility<utility_typeof>("_typeof", general, { "variable" });
	// The int64_t entry is bound because the binder has no conversion for a `Variant::Type`
	// parameter.
	bind_utility<utility_type_convert_entry>("type_convert", general, { "variant", "type" });
}

void register_utility_functions_names() {
	const Variant::UtilityFunctionCategory general = Variant::UTILITY_CATEGORY_GENERAL;
	// The 1 is the declared count, which goes into the signature hash but is not enforced on
	// calls. The String result makes the binder declare STRING as the return type.
	bind_utility_vararg<VariantUtilityFunctions::str>("str", general, 1);
	bind_utility<utility_error_string>("error_string", general, { "error" });
	bind_utility<utility_type_string>("type_string", general, { "type" });
}

void register_utility_functions_printing() {
	const Variant::UtilityFunctionCategory general = Variant::UTILITY_CATEGORY_GENERAL;
	// These bodies return void, so the registry records no result for them. Apart from the two
	// push functions, they accept a call without arguments.
	bind_utility_vararg<VariantUtilityFunctions::print>("print", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::print_rich>("print_rich", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::printerr>("printerr", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::printt>("printt", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::prints>("prints", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::printraw>("printraw", general, 1);
	// The underscore of the C++ name is left out here by hand, so the registry has nothing to
	// strip.
	bind_utility_vararg<VariantUtilityFunctions::_print_verbose>("print_verbose", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::push_error>("push_error", general, 1);
	bind_utility_vararg<VariantUtilityFunctions::push_warning>("push_warning", general, 1);
}

void register_utility_functions_conversion() {
	const Variant::UtilityFunctionCategory general = Variant::UTILITY_CATEGORY_GENERAL;
	bind_utility<VariantUtilityFunctions::var_to_str>("var_to_str", general, { "variable" });
	bind_utility<VariantUtilityFunctions::str_to_var>("str_to_var", general, { "string" });
	bind_utility<VariantUtilityFunctions::var_to_bytes>("var_to_bytes", general, { "variable" });
	bind_utility<VariantUtilityFunctions::bytes_to_var>("bytes_to_var", general, { "bytes" });
	bind_utility<VariantUtilityFunctions::var_to_bytes_with_objects>("var_to_bytes_with_objects", general, { "variable" });
	bind_utility<VariantUtilityFunctions::bytes_to_var_with_objects>("bytes_to_var_with_objects", general, { "bytes" });
}

void register_utility_functions_identity() {
	const Variant::UtilityFunctionCategory general = Variant::UTILITY_CATEGORY_GENERAL;
	bind_utility<utility_hash>("hash", general, { "variable" });
	// The `Object *` result is declared as OBJECT. In the pointer form it is stored as a bare
	// pointer and adds no reference.
	bind_utility<utility_instance_from_id>("instance_from_id", general, { "instance_id" });
	bind_utility<utility_is_instance_id_valid>("is_instance_id_valid", general, { "id" });
	bind_utility<utility_is_instance_valid>("is_instance_valid", general, { "instance" });
	bind_utility<utility_rid_allocate_id>("rid_allocate_id", general, {});
	// The parameter is uint64_t but is declared to scripts as INT, so a negative number arrives as
	// its unsigned bits.
	bind_utility<utility_rid_from_int64>("rid_from_int64", general, { "base" });
	bind_utility<utility_is_same>("is_same", general, { "a", "b" });
}

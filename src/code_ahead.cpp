// Bytes of code that nothing calls, at the start of the module's text: the build that
// `./dev bench shifted` times beside the plain one links this file ahead of all others, so that
// everything after it lies ZEB_CODE_AHEAD bytes further on, or as far as its alignment takes it.
// The bytes are traps, and the section asks for no alignment of its own.

#define ZEB_AS_TEXT(x) #x
#define ZEB_TEXT_OF(x) ZEB_AS_TEXT(x)

__asm__(".text\n.fill " ZEB_TEXT_OF(ZEB_CODE_AHEAD) ", 1, 0xcc\n");

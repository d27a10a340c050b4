// The support library holds header-only helpers today; this file gives it one translation unit.
namespace corvanta::test {
void supportLibraryAnchor() {}
} // namespace corvanta::test

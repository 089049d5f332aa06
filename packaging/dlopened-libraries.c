/* Links, and so names, the libraries Quillaby opens at first use (FFmpeg,
 * libheif, LibRaw, libcrypto), so that dpkg-shlibdeps can give the package the
 * dependencies their own shlibs and symbols files declare. Never installed. */
int main(void) {
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// Placed first on the include path of the toolkit-free library: the screens, the settings and the
// platform interfaces must not see a toolkit, the web engine, the HTTP stack or the JSON parser.
#error "jsc/jsc.h may only be included by platform/<implementation> or app/"

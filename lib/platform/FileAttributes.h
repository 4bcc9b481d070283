#pragma once
// Copies the extended attributes of one open file to another: the access and default ACLs
// (system.posix_acl_*), user.* and, where this process may set them, security.* and trusted.*,
// as a careful copy that preserves everything does.

// Copies every extended attribute of `from` to `to`. Returns 0, or the errno of an attribute
// that had to be copied and could not be (an ACL or a user.* attribute; security.* and trusted.*
// ones that this process may not set are passed over). A file system without extended
// attributes has nothing to copy.
int CopyExtendedAttributes(int from, int to);

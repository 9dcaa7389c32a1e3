// How our commands describe a failed system call: as the programs built in C++ do, from the C
// library's words, with the code.

import { getSystemErrorMap } from 'node:util';

// The C library's descriptions on Linux, where Node.js has its own words for some of them
// ("illegal operation on a directory" for "Is a directory").
const LINUX_TEXTS = {
  EACCES: 'Permission denied', EAGAIN: 'Resource temporarily unavailable',
  EBADF: 'Bad file descriptor', EFBIG: 'File too large', EINVAL: 'Invalid argument',
  EIO: 'Input/output error', EISDIR: 'Is a directory', ELOOP: 'Too many levels of symbolic links',
  EMFILE: 'Too many open files', ENAMETOOLONG: 'File name too long',
  ENFILE: 'Too many open files in system', ENODEV: 'No such device',
  ENOENT: 'No such file or directory', ENOMEM: 'Cannot allocate memory',
  ENOSPC: 'No space left on device', ENOTDIR: 'Not a directory',
  ENXIO: 'No such device or address', EOVERFLOW: 'Value too large for defined data type',
  EPERM: 'Operation not permitted', EPIPE: 'Broken pipe', EROFS: 'Read-only file system',
  ETXTBSY: 'Text file busy',
};

// The system's description of a failed call and its code, as the program gives them:
// "No such file or directory (os error 2)". Windows' codes are not the system's own in
// Node.js, so there the description stands alone.
export function systemText(error) {
  const described = typeof error.errno === 'number' ? getSystemErrorMap().get(error.errno) : undefined;
  if (described === undefined) return error.message;
  const own = process.platform === 'linux' ? LINUX_TEXTS[described[0]] : undefined;
  const text = own ?? described[1].charAt(0).toUpperCase() + described[1].slice(1);
  return process.platform === 'win32' ? text : `${text} (os error ${-error.errno})`;
}

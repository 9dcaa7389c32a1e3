// getrandom(2) for the module, which Emscripten's C library lacks: the platform's
// crypto.getRandomValues, or the one the package hands over as Module.getRandomValues where
// there is no global crypto (Node.js 18). The call never fails: the module's C library would
// then try /dev/urandom, which a module without a file system must not be asked for. Where
// neither source is there (no platform the package supports), Math.random fills the bytes;
// they only key a hash table.
mergeInto(LibraryManager.library, {
  getrandom: function(buffer, size, flags) {
    var fill = Module['getRandomValues'];
    if (!fill && typeof crypto == 'object' && typeof crypto.getRandomValues == 'function') {
      fill = crypto.getRandomValues.bind(crypto);
    }
    if (!fill) {
      fill = function(bytes) {
        for (var i = 0; i < bytes.length; ++i) bytes[i] = Math.random() * 256;
      };
    }
    // One call fills at most 65536 bytes.
    for (var done = 0; done < size; done += 65536) {
      fill(HEAPU8.subarray(buffer + done, buffer + Math.min(size, done + 65536)));
    }
    return size;
  },
});

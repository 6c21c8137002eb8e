// Whether the end-to-end harness (or the shell's diagnostic snapshot) marked this page
// before any script ran; only such a page loads the test back doors.
export const isMarkedForTests = () => typeof window !== 'undefined' && window.__QUILLO_E2E__ === true

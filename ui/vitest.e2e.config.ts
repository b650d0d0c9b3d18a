import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["e2e/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 90_000,
    // One app window at a time: the tests share one display.
    fileParallelism: false,
  },
});

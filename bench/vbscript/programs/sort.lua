local function quicksort(a, lo, hi)
    local i, j = lo, hi
    local pivot = a[(lo + hi) // 2]
    while i <= j do
        while a[i] < pivot do i = i + 1 end
        while a[j] > pivot do j = j - 1 end
        if i <= j then
            a[i], a[j] = a[j], a[i]
            i = i + 1; j = j - 1
        end
    end
    if lo < j then quicksort(a, lo, j) end
    if i < hi then quicksort(a, i, hi) end
end

local function run(n)
    local a = {}
    local seed = 12345
    for k = 0, n - 1 do
        seed = (seed * 1103 + 12345) % 65536
        a[k] = seed
    end
    quicksort(a, 0, n - 1)
    local ok = true
    for k = 1, n - 1 do
        if a[k - 1] > a[k] then ok = false end
    end
    return ok
end
print(run(300000) and "True" or "False")

local function countWords(n)
    local counts, distinct = {}, 0
    local seed = 7
    for k = 1, n do
        seed = (seed * 1103 + 12345) % 65536
        local w = "w" .. (seed % 5000)
        if counts[w] then
            counts[w] = counts[w] + 1
        else
            counts[w] = 1
            distinct = distinct + 1
        end
    end
    return distinct
end
print(countWords(1000000))

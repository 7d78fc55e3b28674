local function count(n)
    local total = 0
    for i = 1, n do
        total = total + i
    end
    return total
end
print(string.format("%.0f", count(20000000)))
